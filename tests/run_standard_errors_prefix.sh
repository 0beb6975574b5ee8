#!/usr/bin/env bash
# Runs standard_errors in a scratch copy of a reference case until its output
# file holds LINES lines, stops it, and compares those lines and the matching
# start of standard output with the expected ones.
#   run_standard_errors_prefix.sh PROGRAM CASE_DIR LINES
set -u
program=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
case_dir=$2
lines=$3
expected=$case_dir/expected
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$case_dir"/*.txt "$work"/
cd "$work"
"$program" x.txt se_out.txt 1 > stdout.txt 2> stderr.txt &
pid=$!
while kill -0 $pid 2> /dev/null; do
  progress=$(grep -c '^done stdev calculation' stdout.txt 2> /dev/null)
  [ "${progress:-0}" -ge "$lines" ] && break
  sleep 0.2
done
kill $pid 2> /dev/null
wait $pid 2> /dev/null
status=0
if ! head -n "$lines" se_out.txt | diff -q - <(head -n "$lines" "$expected/standard_errors.out") > /dev/null; then
  echo "output file differs in its first $lines lines"; status=1
fi
# Standard output up to the LINES-th progress line.
end=$(grep -n '^done stdev calculation' stdout.txt | sed -n "${lines}p" | cut -d: -f1)
if [ -z "$end" ]; then
  echo "fewer than $lines progress lines"; status=1
else
  mask() { sed -E 's/(took: )[-0-9.e+naninf]+( seconds)$/\1<T>\2/'; }
  if ! head -n "$end" stdout.txt | mask | diff - <(head -n "$end" "$expected/standard_errors.stdout"); then
    echo "standard output differs"; status=1
  fi
fi
[ -s stderr.txt ] && { echo "unexpected standard error:"; cat stderr.txt; status=1; }
[ $status -eq 0 ] && echo "first $lines evaluations match"
exit $status
