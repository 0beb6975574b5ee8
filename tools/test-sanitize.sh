#!/usr/bin/env bash
# Builds the project with clang under AddressSanitizer and
# UndefinedBehaviorSanitizer in build-sanitize/, runs the unit tests, the
# driver tests and the likelihood evaluator's reference cases there, then runs
# each fuzz target for a fixed number of executions from its seed corpus.
# Any sanitizer report or fuzzer finding fails the run.
#   [JOBS=N] tools/test-sanitize.sh [RUNS]
# RUNS per fuzz target, 20000 by default; JOBS parallel builds and tests.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-20000}
build=build-sanitize
jobs=${JOBS:-$(nproc)}

# float-cast-overflow is part of clang's "undefined" group; no report is
# recovered from, so the first one stops the program with a failure status.
flags="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="$flags" -DWITH_FUZZERS=ON
# Only what the run below needs (the driver tests pull in their programs).
cmake --build "$build" -j"$jobs" --target model_tests driver_tests likelihood_evaluation fuzzers

# The reports go to files, so that the compared standard error stays the
# program's own; a test then fails on its exit status, and any report left
# fails the run even where a test expected a failure status.
reports=$PWD/$build/sanitizer-reports
rm -rf "$reports"
mkdir -p "$reports"
show_reports() {
  local found=0 f
  for f in "$reports"/*; do
    [ -e "$f" ] || continue
    found=1
    echo "=== sanitizer report $f"
    cat "$f"
  done
  return $found
}
trap 'show_reports || true' ERR
export ASAN_OPTIONS="log_path=$reports/asan:detect_leaks=1:check_initialization_order=1:strict_init_order=1:detect_stack_use_after_return=1"
export UBSAN_OPTIONS="log_path=$reports/ubsan:print_stacktrace=1"
ctest --test-dir "$build" --output-on-failure -j"$jobs" -L '^unit$'
# A driver test starts up to four programs at once, each over 2 GB: one test
# at a time.
ctest --test-dir "$build" --output-on-failure -L '^driver$'
ctest --test-dir "$build" --output-on-failure -R '^reference_likelihood_evaluation_'
show_reports || { echo "sanitizer reports found" >&2; exit 1; }
trap - ERR

# The fuzz targets abort on a finding and keep its input in the build
# folder. New inputs go to a scratch folder, so the seed corpora stay as
# committed.
export ASAN_OPTIONS="detect_leaks=1"
export UBSAN_OPTIONS="print_stacktrace=1"
findings=$PWD/$build/fuzz-findings
rm -rf "$findings"
mkdir -p "$findings"
for corpus in fuzz/corpus/*/; do
  name=$(basename "$corpus")
  scratch=$(mktemp -d)
  status=0
  "$build/fuzz/fuzz_$name" "$scratch" "$corpus" -runs="$runs" -seed=1 \
    -artifact_prefix="$findings/$name-" -print_final_stats=1 > "$findings/$name.log" 2>&1 || status=$?
  rm -rf "$scratch"
  if [ "$status" -ne 0 ]; then
    cat "$findings/$name.log"
    echo "fuzz_$name failed with status $status; input kept in $findings" >&2
    exit 1
  fi
  echo "fuzz_$name: $(grep -E '^#[0-9]+[[:space:]]+DONE' "$findings/$name.log")"
done
