#!/usr/bin/env bash
# Runs a simulation program in a scratch copy of a reference case with the
# command line of a label and compares its standard output (timing figures
# masked), standard error and exit status with the expected ones.
#   run_scenario_reference.sh PROGRAM CASE_DIR LABEL [ARGUMENTS...]
# The program is started as PROGRAM x.txt unused.txt ARGUMENTS...
set -u
program=$1
case_dir=$2
label=$3
shift 3
name=$(basename "$program")
expected=$case_dir/expected/$name.$label
mask() { sed -E 's/(took: )[-0-9.e+naninf]+( seconds)$/\1<T>\2/'; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$case_dir"/*.txt "$work"/
(cd "$work" && "$program" x.txt unused.txt "$@" > stdout.txt 2> stderr.txt)
rc=$?
status=0
if [ "$rc" != "$(cat "$expected.status")" ]; then echo "$name $label: exit status $rc"; status=1; fi
if ! mask < "$work/stdout.txt" | diff -q - "$expected.stdout" > /dev/null; then
  echo "$name $label: standard output differs:"; mask < "$work/stdout.txt" | diff - "$expected.stdout" | head -20; status=1
fi
if ! diff -q "$work/stderr.txt" "$expected.stderr" > /dev/null; then
  echo "$name $label: standard error differs"; status=1
fi
[ -e "$work/unused.txt" ] && { echo "$name $label: the output filename was created"; status=1; }
[ $status -eq 0 ] && echo "$name $label matches"
exit $status
