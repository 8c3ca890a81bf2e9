#!/usr/bin/env bash
# Checks that no include runs from a lower folder to a higher one, nor between
# two folders of one layer, against the order in docs/ARCHITECTURE.md (the
# fenced block that follows the line "Layer order:"). Tests of a folder
# (tests/<folder>) may include that folder and what lies below it; the test
# support (tests/support) stands at the main window's layer.
# Prints every violation as "file:line: include" and exits 1 on any.
set -uo pipefail
root=$(cd "${1:-$(dirname "$0")/..}" && pwd)
doc="$root/docs/ARCHITECTURE.md"

# rank[folder] = layer number, from the fenced block after "Layer order:".
declare -A rank
n=0
while IFS= read -r line; do
  n=$((n + 1))
  for f in $line; do rank[$f]=$n; done
done < <(awk '/^Layer order:/ {found=1; next}
              found && /^```/ {if (inside) exit; inside=1; next}
              inside && NF {print}' "$doc")
if [ "${#rank[@]}" -eq 0 ]; then
  echo "check-layers: no layer order found in $doc"
  exit 1
fi
# The simulator builds on the bus library's frame codec only.
rank[sim]=$(( ${rank[bus]} + 1 ))
support_rank=${rank[mainwindow]}

bad=0
include_rx='^[[:space:]]*#[[:space:]]*include[[:space:]]*"([^/"]+)/'
check_tree() {  # check_tree DIR OWN_RANK LABEL
  local dir=$1 own=$2
  [ -d "$root/$dir" ] || return 0
  while IFS=: read -r file lineno text; do
    [[ $text =~ $include_rx ]] || continue
    target=${BASH_REMATCH[1]}
    [ -n "${rank[$target]:-}" ] || continue
    local mine=${dir%%/*}
    [ "$dir" != "${dir#tests/}" ] && mine=${dir#tests/}
    [ "$target" = "$mine" ] && continue
    if [ "${rank[$target]}" -ge "$own" ]; then
      echo "${file#$root/}:$lineno: $text"
      bad=1
    fi
  done < <(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$root/$dir" \
             --include='*.h' --include='*.hpp' --include='*.cpp' --include='*.cc' 2>/dev/null)
}

for folder in "${!rank[@]}"; do
  check_tree "$folder" "${rank[$folder]}"
  # A folder's tests see the folder itself and what lies below it.
  check_tree "tests/$folder" "${rank[$folder]}"
done
check_tree "tests/support" "$(( support_rank + 1 ))"

if [ "$bad" -ne 0 ]; then
  echo "check-layers: includes against the layer order of docs/ARCHITECTURE.md"
  exit 1
fi
echo "check-layers: every include looks down"
