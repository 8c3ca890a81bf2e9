#!/usr/bin/env bash
# Builds everything and runs every test: the full suite, the full suite again
# under AddressSanitizer + UndefinedBehaviorSanitizer (leak checking on), the
# tests of the folders that start threads under ThreadSanitizer, and the fuzz
# targets for a bounded time. Exits non-zero on any failure.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash scripts/setup.sh || exit 1
jobs=$(nproc)
status=0
step() { echo; echo "==== $* (at ${SECONDS} s)"; }

# Every build here exists to run the tests once: the tests' own code is
# compiled at -O0 (the program's code as the build type says), and lld links.
# Line tables (-g1) are all a failing test's stack needs.
quick_flags=(-DKVZ_TEST_COMPILE_OPTIONS=-O0 -DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=lld
             -DCMAKE_SHARED_LINKER_FLAGS=-fuse-ld=lld)
release_flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG"
               "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG")
# The sanitizer builds: without the benchmarks, the program's code at -O1
# with line tables only.
sanitize_flags=(-DCMAKE_BUILD_TYPE=Debug "-DCMAKE_C_FLAGS_DEBUG=-O1 -g1" "-DCMAKE_CXX_FLAGS_DEBUG=-O1 -g1"
                -DKVZ_BUILD_BENCH=OFF "${quick_flags[@]}")
supp=$root/tests/sanitizers

# The next stage's build runs while a stage's tests run, which mostly wait:
# it yields the processor to them (nice) and keeps its output in
# build-logs/<name>.log, shown when it fails.
logs=$root/build-logs
rm -rf "$logs"
mkdir -p "$logs"
background_build() {  # name command...
  local name=$1
  shift
  (renice -n 10 -p "$BASHPID" >/dev/null
   "$@" >"$logs/$name.log" 2>&1
   echo $? >"$logs/$name.rc") &
}
build_done() {  # name: waits for the build; true when it succeeded
  local name=$1
  while [ ! -f "$logs/$name.rc" ]; do sleep 1; done
  if [ "$(cat "$logs/$name.rc")" != 0 ]; then
    echo "the $name build FAILED ($logs/$name.log):"
    tail -n 60 "$logs/$name.log"
    return 1
  fi
  echo "the $name build is done ($logs/$name.log)"
}
fuzz_build() {
  CC=clang CXX=clang++ cmake -S "$root" -B build-fuzz -G Ninja "${release_flags[@]}" \
    -DKVZ_BUILD_PROGRAM=ON -DKVZ_BUILD_BENCH=OFF -DKVZ_FUZZ=ON >/dev/null &&
    cmake --build build-fuzz --target kvz_fuzz -j"$jobs"
}

step "build and test: everything"
if bash scripts/build.sh build "${release_flags[@]}" "${quick_flags[@]}"; then
  background_build asan bash scripts/build.sh build-asan "${sanitize_flags[@]}" -DKVZ_SANITIZE=address,undefined
  (cd build && ctest -j"$jobs" --output-on-failure --timeout 600 2>&1 | tee ctest-full.log; exit "${PIPESTATUS[0]}") || status=1
else
  status=1
  background_build asan bash scripts/build.sh build-asan "${sanitize_flags[@]}" -DKVZ_SANITIZE=address,undefined
fi

step "every test under AddressSanitizer + UndefinedBehaviorSanitizer"
asan_built=0
build_done asan && asan_built=1
# The ThreadSanitizer build (only what the threaded tests need), then the
# fuzz targets with the folders they need.
background_build tsan bash scripts/build.sh build-tsan "${sanitize_flags[@]}" -DKVZ_SANITIZE=thread -- kvz_threaded_tests
(build_done tsan >/dev/null; background_build fuzz fuzz_build; wait) &
if ((asan_built)); then
  (cd build-asan && ASAN_OPTIONS=detect_leaks=1 \
     LSAN_OPTIONS="suppressions=$supp/lsan.supp:print_suppressions=0" \
     UBSAN_OPTIONS=print_stacktrace=1 \
     ctest -j"$jobs" --output-on-failure --timeout 900) || status=1
else
  status=1
fi

# Qt and the system libraries are not instrumented: their own allocations and
# copies (ignore_noninstrumented_modules) are none of ThreadSanitizer's business.
step "tests of the threaded folders under ThreadSanitizer"
if build_done tsan; then
  (cd build-tsan && TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 ignore_noninstrumented_modules=1 suppressions=$supp/tsan.supp" \
     ctest -L threaded -j"$jobs" --output-on-failure --timeout 900) || status=1
else
  status=1
fi

step "fuzz targets (libFuzzer, bounded time)"
# The bus library's parsers and the program's readers of outside files
# (tests/fuzz): only the fuzz targets and the folders they need are built.
# They run nproc at a time, each for the same bounded time, so that the stage
# takes about KVZ_FUZZ_BUDGET seconds (KVZ_FUZZ_SECONDS sets each target's
# time instead). Committed seed inputs are read, new ones kept in build-fuzz.
if build_done fuzz; then
  targets=()
  for f in build-fuzz/bin/fuzz_*; do [ -x "$f" ] && targets+=("$f"); done
  batches=$(( (${#targets[@]} + jobs - 1) / jobs ))
  fuzz_seconds=${KVZ_FUZZ_SECONDS:-$(( ${KVZ_FUZZ_BUDGET:-75} / (batches > 0 ? batches : 1) ))}
  (( fuzz_seconds < 5 )) && fuzz_seconds=5
  echo "${#targets[@]} targets, ${fuzz_seconds} s each, $jobs at a time"
  fuzz_one() {
    local f=$1 name seeds=()
    name=$(basename "$f")
    mkdir -p "build-fuzz/corpus/$name"
    for d in "tests/fuzz/corpus/$name" "bus/fuzz/corpus/$name"; do [ -d "$d" ] && seeds+=("$d"); done
    if "$f" -max_total_time="$fuzz_seconds" -timeout=25 -rss_limit_mb=2048 -print_final_stats=1 \
         "build-fuzz/corpus/$name" "${seeds[@]}" >"build-fuzz/$name.log" 2>&1; then
      echo "$name: no finding"
    else
      echo "$name: FINDING (build-fuzz/$name.log)"
      tail -40 "build-fuzz/$name.log"
      touch "build-fuzz/$name.finding"
    fi
  }
  rm -f build-fuzz/*.finding
  for f in "${targets[@]}"; do
    while (( $(jobs -rp | wc -l) >= jobs )); do wait -n; done
    fuzz_one "$f" &
  done
  wait
  compgen -G "build-fuzz/*.finding" >/dev/null && status=1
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
