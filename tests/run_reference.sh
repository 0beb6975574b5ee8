#!/usr/bin/env bash
# Runs a program in a scratch copy of a reference case and compares its
# standard output (timing figures masked), standard error, output file and
# exit status with the expected ones.
#   run_reference.sh PROGRAM CASE_DIR [THREADS...]
# With thread counts given, runs once per count (OMP_NUM_THREADS) and
# requires every run to match.
set -u
program=$1
case_dir=$2
shift 2
threads=("$@")
[ ${#threads[@]} -gt 0 ] || threads=("")
name=$(basename "$program")
expected=$case_dir/expected
mask() { sed -E 's/(took: )[-0-9.e+naninf]+( seconds)$/\1<T>\2/'; }
status=0
for n in "${threads[@]}"; do
  work=$(mktemp -d)
  cp "$case_dir"/*.txt "$work"/
  if [ -n "$n" ]; then export OMP_NUM_THREADS=$n; else unset OMP_NUM_THREADS; fi
  (cd "$work" && "$program" x.txt out.txt > stdout.txt 2> stderr.txt)
  rc=$?
  label="$name${n:+ with $n threads}"
  if [ $rc -ne 0 ]; then echo "$label: exit status $rc"; status=1; fi
  if ! mask < "$work/stdout.txt" | diff -q - "$expected/$name.stdout" > /dev/null; then
    echo "$label: standard output differs:"; mask < "$work/stdout.txt" | diff - "$expected/$name.stdout" | head -20; status=1
  fi
  if ! diff -q "$work/stderr.txt" "$expected/$name.stderr" > /dev/null; then
    echo "$label: standard error differs"; status=1
  fi
  if ! diff -q "$work/out.txt" "$expected/$name.out" > /dev/null; then
    echo "$label: output file differs"; status=1
  fi
  rm -rf "$work"
done
[ $status -eq 0 ] && echo "all runs match"
exit $status
