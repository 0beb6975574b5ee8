#!/usr/bin/env bash
# Runs a program in a scratch copy of a reference case and compares what it
# printed and wrote with the expected results of that case:
#   run_reference.sh PROGRAM CASE_DIR LABEL [ARGUMENTS...]
# The program is started as PROGRAM x.txt out.txt ARGUMENTS...; the expected
# files are CASE_DIR/expected/NAME.LABEL.*:
# - .stdout: the whole standard output, timing figures masked; without it,
#   .sha256 and .lines of the masked standard output (the traces);
# - .stderr: the standard error; .status: the exit status (0 without it);
# - .out: the output file; without it, no output file may be created.
# REFERENCE_THREADS="1 2 ..." repeats the run with each OMP_NUM_THREADS (and
# once with the default when it holds an empty word).
set -u
program=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
case_dir=$2
label=$3
shift 3
name=$(basename "$program")
expected=$case_dir/expected/$name.$label
read -r -a counts <<< "${REFERENCE_THREADS:-default}"
status=0
for n in "${counts[@]}"; do
  work=$(mktemp -d)
  cp "$case_dir"/*.txt "$work"/
  if [ "$n" = default ]; then unset OMP_NUM_THREADS; else export OMP_NUM_THREADS=$n; fi
  (cd "$work" && "$program" x.txt out.txt "$@" > stdout.txt 2> stderr.txt)
  rc=$?
  run="$name $label${OMP_NUM_THREADS:+ with $OMP_NUM_THREADS threads}"
  want=0
  [ -e "$expected.status" ] && want=$(cat "$expected.status")
  [ "$rc" = "$want" ] || { echo "$run: exit status $rc, expected $want"; status=1; }
  sed -E 's/(took: )[-0-9.e+naninf]+( seconds)$/\1<T>\2/' "$work/stdout.txt" > "$work/masked.txt"
  if [ -e "$expected.stdout" ]; then
    if ! diff -q "$work/masked.txt" "$expected.stdout" > /dev/null; then
      echo "$run: standard output differs:"; diff "$work/masked.txt" "$expected.stdout" | head -20; status=1
    fi
  elif [ "$(sha256sum < "$work/masked.txt" | cut -c1-64)" != "$(cat "$expected.sha256")" ]; then
    echo "$run: standard output differs ($(wc -l < "$work/masked.txt") lines, expected $(cat "$expected.lines"))"
    status=1
  fi
  diff -q "$work/stderr.txt" "$expected.stderr" > /dev/null || { echo "$run: standard error differs"; status=1; }
  if [ -e "$expected.out" ]; then
    diff -q "$work/out.txt" "$expected.out" > /dev/null || { echo "$run: output file differs"; status=1; }
  elif [ -e "$work/out.txt" ]; then
    echo "$run: an output file was created"; status=1
  fi
  rm -rf "$work"
done
[ $status -eq 0 ] && echo "$name $label matches"
exit $status
