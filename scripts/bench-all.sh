#!/usr/bin/env bash
# bench-all.sh [build folder, default build-bench]: builds the benchmarks
# (Release), runs every benchmark program once and prints one table of every
# figure with its goal, its ratio to the goal and whether it holds.
#
# The programs are those CMake lists in <build folder>/bench-programs.txt;
# each prints its figures as lines
#   KVZ-FIGURE|<figure name>|<value>|<unit>|<goal>|<note>
# (bench/KvzFigure.h). Each runs in a scratch folder of its own, offscreen,
# and its whole output is kept in <build folder>/bench-logs/<program>.log.
# Exits 0 whatever the figures (timings on a busy machine are information,
# not a verdict); only a failed build is an error.
#
# KVZ_BENCH_TIMEOUT: seconds one program may run (default 1800).
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash scripts/setup.sh || exit 1
dir=$(realpath -m "${1:-build-bench}")
jobs=$(nproc)

echo "==== build (Release) in $dir"
cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKVZ_BUILD_BENCH=ON >/dev/null || exit 1
cmake --build "$dir" --target kvz_benches -j"$jobs" || exit 1

logs=$dir/bench-logs
scratch=$dir/bench-scratch
figures=$dir/figures.txt
rm -rf "$logs" "$scratch"
mkdir -p "$logs"
: >"$figures"
problems=()
while IFS= read -r program; do
  [ -n "$program" ] || continue
  name=$(basename "$program")
  echo "==== $name (at ${SECONDS} s)"
  mkdir -p "$scratch/$name"
  (cd "$scratch/$name" && QT_QPA_PLATFORM=offscreen timeout "${KVZ_BENCH_TIMEOUT:-1800}" "$program") \
    >"$logs/$name.log" 2>&1
  rc=$?
  rm -rf "${scratch:?}/$name"
  found=$(grep -c '^KVZ-FIGURE|' "$logs/$name.log")
  grep '^KVZ-FIGURE|' "$logs/$name.log" | sed "s/^KVZ-FIGURE|/$name|/" >>"$figures"
  echo "$found figures"
  ((rc == 124)) && problems+=("$name: stopped after ${KVZ_BENCH_TIMEOUT:-1800} s")
  ((rc != 0 && rc != 124)) && problems+=("$name: exited with $rc (see $logs/$name.log)")
  ((found == 0)) && problems+=("$name: printed no figures")
done <"$dir/bench-programs.txt"
rm -rf "$scratch"

echo
echo "==== figures (a ratio is value / goal; ${SECONDS} s in all)"
awk -F'|' '
  function num(s) { return s ~ /^[-+]?([0-9]+\.?[0-9]*|\.[0-9]+)([eE][-+]?[0-9]+)?$/ }
  BEGIN {
    fmt = "%-88s %10s %-12s %7s %7s  %s\n"
    printf fmt, "figure", "value", "unit", "goal", "ratio", "holds"
  }
  {
    program = $1; name = $2; value = $3; unit = $4; goal = $5; note = $6
    if (program != last) { printf "-- %s\n", program; last = program }
    ratio = "-"; holds = "-"
    op = ""; limit = ""
    if (match(goal, /^(<=|>=|<|>)/)) { op = substr(goal, 1, RLENGTH); limit = substr(goal, RLENGTH + 1) }
    if (!num(value)) { holds = "n/a"; ++unmeasured }
    else if (op != "" && num(limit)) {
      v = value + 0; g = limit + 0
      if (g != 0) ratio = sprintf("%.2f", v / g)
      ok = (op == "<=" && v <= g) || (op == ">=" && v >= g) || (op == "<" && v < g) || (op == ">" && v > g)
      holds = ok ? "yes" : "NO"
      if (ok) ++held; else ++missed
    } else ++nogoal
    printf fmt, (length(name) > 88 ? substr(name, 1, 85) "..." : name), value, unit, goal, ratio, holds
    if (note != "") printf "     %s\n", note
    ++total
  }
  END {
    printf "\n%d figures: %d hold their goal, %d do not, %d without a goal, %d not measured\n",
           total, held, missed, nogoal, unmeasured
  }' "$figures"
if ((${#problems[@]})); then
  echo
  printf '%s\n' "${problems[@]}"
fi
exit 0
