#!/usr/bin/env bash
# check-program-folder.sh record|compare BIN LIST
# Tests write only into their own temporary folders, never into the build's
# program folder. "record" lists BIN (names, sizes, modification times) into
# LIST before the first test; "compare" lists it again after the last test and
# fails, naming them, on every entry added, changed or removed meanwhile.
set -euo pipefail
mode=$1 bin=$2 list=$3
listing() { (cd "$bin" && find . -mindepth 1 -printf '%P\t%y\t%s\t%T@\n' | LC_ALL=C sort); }
case $mode in
  record) listing >"$list" ;;
  compare)
    [ -f "$list" ] || { echo "no listing recorded in $list"; exit 1; }
    if ! changes=$(diff <(cat "$list") <(listing)); then
      echo "tests wrote into the program folder $bin (< before, > after):"
      echo "$changes" | grep '^[<>]'
      exit 1
    fi
    echo "the program folder $bin is as it was before the tests"
    ;;
  *) echo "usage: $0 record|compare BIN LIST" >&2; exit 2 ;;
esac
