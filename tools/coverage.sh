#!/usr/bin/env bash
# Measures the line and branch coverage of src/ by the test suite, with
# clang's source-based coverage.
#
#   tools/coverage.sh [BUILD_DIR]
#
# Builds quillon and its tests with clang++ -fprofile-instr-generate
# -fcoverage-mapping into BUILD_DIR (default build-coverage beside the
# sources; the end-to-end tests run this instrumented quillon too), runs
# ctest with every process writing its own profile (LLVM_PROFILE_FILE with
# %p), merges the profiles with llvm-profdata and prints llvm-cov's report
# for the files under src/, then one line with the totals of lines and
# branches. QUILLON_JOBS sets the parallel jobs (default 8); LLVM_SUFFIX
# the suffix of the llvm tools (default: -14 when llvm-cov-14 is on PATH).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-coverage}
jobs=${QUILLON_JOBS:-8}
if [ -z "${LLVM_SUFFIX+set}" ]; then
  LLVM_SUFFIX=""
  command -v llvm-cov-14 >/dev/null && LLVM_SUFFIX=-14
fi
profdata=llvm-profdata$LLVM_SUFFIX
cov=llvm-cov$LLVM_SUFFIX
for tool in clang++ "$profdata" "$cov" cmake ctest; do
  command -v "$tool" >/dev/null || { echo "coverage.sh: $tool is not installed" >&2; exit 2; }
done

flags="-fprofile-instr-generate -fcoverage-mapping"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="$flags" >/dev/null
cmake --build "$build" -j "$jobs" >/dev/null

profiles=$build/profiles
rm -rf "$profiles"
mkdir -p "$profiles"
# A test's child process that runs as another user writes its profile too.
chmod 1777 "$profiles"
# Tests that fail still count towards coverage, but the script says so.
status=0
LLVM_PROFILE_FILE="$profiles/%p.profraw" ctest --test-dir "$build" -j "$jobs" \
  --output-on-failure >"$build/ctest.log" 2>&1 || status=$?
tail -n 3 "$build/ctest.log"

# Runs under a test's file-size limit leave profiles cut short; they are
# skipped (counted below), and the tests that set such a limit fail here
# only because the profile is written to stderr as a complaint.
"$profdata" merge -sparse -failure-mode=all -o "$build/coverage.profdata" "$profiles"/*.profraw \
  2>"$build/merge.log"
echo "profiles: $(ls "$profiles" | wc -l), of which cut short and skipped: \
$(grep -c 'invalid instrumentation profile' "$build/merge.log" || true)"
# The first program is named plainly, the others after -object.
objects=("$build/quillon")
for binary in quillon_unit_tests quillon_e2e_tests; do
  [ -x "$build/$binary" ] && objects+=(-object "$build/$binary")
done
report=$build/coverage.txt
"$cov" report "${objects[@]}" -instr-profile="$build/coverage.profdata" \
  "$root/src" >"$report"
cat "$report"
awk '$1 == "TOTAL" {
  printf "src/ coverage: %s of lines (%d of %d), %s of branches (%d of %d), %s of regions\n",
         $10, $8 - $9, $8, $13, $11 - $12, $11, $4 }' "$report"
# Tests that limit the size of the files a run may write fail under
# instrumentation, since the profile quillon writes at its exit exceeds the
# limit and the profile runtime says so on stderr.
limited="WriteFailures.FoundAtTheClose FailedWrite.LeavesNoPartialOutput"
if [ "$status" -ne 0 ]; then
  failed=$(sed -n 's/^[[:space:]]*[0-9]* - \([^ ]*\) (Failed).*/\1/p' "$build/ctest.log")
  others=""
  for t in $failed; do
    # The same tests run again under the extended-language repeat.
    case " $limited " in *" ${t#extended_same.} "*) ;; *) others="$others $t" ;; esac
  done
  if [ -n "$others" ]; then
    echo "coverage.sh: tests failed:$others (see $build/ctest.log)" >&2
    exit 1
  fi
  echo "(failed under instrumentation only, for their file-size limit:$(printf ' %s' $failed))"
fi
