#!/usr/bin/env bash
# Builds everything and runs every test: the full suite, the bus library under
# AddressSanitizer + UndefinedBehaviorSanitizer and ThreadSanitizer, and the
# fuzz targets for a bounded time. Exits non-zero on any failure.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash scripts/setup.sh || exit 1
jobs=$(nproc)
status=0
step() { echo; echo "==== $*"; }

step "build and test: everything"
if bash scripts/build.sh build -DCMAKE_BUILD_TYPE=RelWithDebInfo; then
  (cd build && ctest -j"$jobs" --output-on-failure --timeout 600 2>&1 | tee ctest-full.log; exit "${PIPESTATUS[0]}") || status=1
else
  status=1
fi

step "bus library under AddressSanitizer + UndefinedBehaviorSanitizer"
if bash scripts/build.sh build-asan -DCMAKE_BUILD_TYPE=Debug -DKVZ_BUILD_PROGRAM=OFF \
     -DKVZ_BUILD_BENCH=OFF -DKVZ_SANITIZE=address,undefined; then
  (cd build-asan && ASAN_OPTIONS=detect_leaks=1 ctest -L bus -j"$jobs" --output-on-failure) || status=1
else
  status=1
fi

step "bus library threads under ThreadSanitizer"
if bash scripts/build.sh build-tsan -DCMAKE_BUILD_TYPE=Debug -DKVZ_BUILD_PROGRAM=OFF \
     -DKVZ_BUILD_BENCH=OFF -DKVZ_SANITIZE=thread; then
  (cd build-tsan && TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
     ctest -L threads -j"$jobs" --output-on-failure) || status=1
else
  status=1
fi

step "fuzz targets (libFuzzer, bounded time)"
fuzz_seconds=${KVZ_FUZZ_SECONDS:-60}
if CC=clang CXX=clang++ bash scripts/build.sh build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
     -DKVZ_BUILD_PROGRAM=OFF -DKVZ_BUILD_BENCH=OFF -DKVZ_FUZZ=ON; then
  pids=()
  for f in build-fuzz/bin/fuzz_*; do
    [ -x "$f" ] || continue
    name=$(basename "$f")
    mkdir -p "build-fuzz/corpus/$name"
    ( "$f" -max_total_time="$fuzz_seconds" -rss_limit_mb=1024 -print_final_stats=1 \
        "build-fuzz/corpus/$name" >"build-fuzz/$name.log" 2>&1 \
      && echo "$name: no finding" || { echo "$name: FINDING"; tail -40 "build-fuzz/$name.log"; exit 1; } ) &
    pids+=($!)
  done
  for p in "${pids[@]}"; do wait "$p" || status=1; done
else
  status=1
fi

step "summary of the full suite"
if [ -f build/ctest-full.log ]; then
  grep -E "tests passed|tests failed|^\s+[0-9]+ - |Total Test time" build/ctest-full.log | tail -n 40
fi
[ $status -eq 0 ] && echo "all test stages passed" || echo "some test stage FAILED"
# The full suite's count as the last line; a failed stage counts as one failure.
line=$(grep -E "tests passed, [0-9]+ tests failed out of [0-9]+" build/ctest-full.log 2>/dev/null | tail -n 1)
total=$(sed -E 's/.* out of ([0-9]+).*/\1/' <<<"$line")
failed=$(sed -E 's/.*, ([0-9]+) tests failed.*/\1/' <<<"$line")
if [ -n "$line" ]; then
  extra=$(( status != 0 && failed == 0 ? 1 : 0 ))
  echo "$(( total - failed )) passed, $(( failed + extra )) failed"
fi
exit $status
