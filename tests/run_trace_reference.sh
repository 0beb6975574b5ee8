#!/usr/bin/env bash
# Runs a trace build in a scratch copy of a reference case and compares the
# SHA-256 and the line count of its whole standard output (timing figures
# masked), its standard error, exit status and, where the case has one, its
# output file with the expected ones.
#   run_trace_reference.sh PROGRAM CASE_DIR LABEL [ARGUMENTS...]
# The program is started as PROGRAM x.txt out.txt ARGUMENTS...
set -u
program=$1
case_dir=$2
label=$3
shift 3
name=$(basename "$program")
expected=$case_dir/expected/$name.$label
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$case_dir"/*.txt "$work"/
(cd "$work" && "$program" x.txt out.txt "$@" > stdout.txt 2> stderr.txt)
rc=$?
status=0
if [ "$rc" != "$(cat "$expected.status")" ]; then echo "$name $label: exit status $rc"; status=1; fi
sed -E 's/(took: )[-0-9.e+naninf]+( seconds)$/\1<T>\2/' "$work/stdout.txt" > "$work/masked.txt"
sum=$(sha256sum < "$work/masked.txt" | cut -c1-64)
lines=$(wc -l < "$work/masked.txt")
if [ "$sum" != "$(cat "$expected.sha256")" ]; then
  echo "$name $label: standard output differs ($lines lines, expected $(cat "$expected.lines"))"; status=1
fi
if ! diff -q "$work/stderr.txt" "$expected.stderr" > /dev/null; then
  echo "$name $label: standard error differs"; status=1
fi
if [ -e "$expected.out" ] && ! diff -q "$work/out.txt" "$expected.out" > /dev/null; then
  echo "$name $label: output file differs"; status=1
fi
[ $status -eq 0 ] && echo "$name $label matches ($lines lines)"
exit $status
