#!/usr/bin/env bash
# Runs two builds of the programs side by side on the example data, A B A B
# ..., and prints per run the wall and user seconds, the peak resident set
# (KB) and a hash of everything the run printed and wrote (timing figures
# masked), so that the two builds can be compared in one sitting:
#   bench/compare_runs.sh BUILD_A BUILD_B ROUNDS "program [arguments]" ...
# PIN="taskset -c 0" runs every program on one processor.
set -u
top=$(cd "$(dirname "$0")/.." && pwd)
build_a=$(cd "$1" && pwd)
build_b=$(cd "$2" && pwd)
rounds=$3
shift 3
commands=("$@")
for round in $(seq "$rounds"); do
  for command in "${commands[@]}"; do
    read -r -a words <<< "$command"
    for build in "$build_a" "$build_b"; do
      work=$(mktemp -d)
      cp "$top"/examples/realistic/*.txt "$work"/
      (cd "$work" && ${PIN:-} /usr/bin/time -f "%e %U %M" -o time.txt "$build/${words[0]}" x.txt out.txt \
         "${words[@]:1}" > stdout.txt 2> stderr.txt)
      hash=$( (sed -E 's/(took: )[-0-9.e+naninf]+( seconds)$/\1<T>\2/' "$work/stdout.txt"
               cat "$work/out.txt" "$work/stderr.txt" 2> /dev/null) | sha256sum | cut -c1-12)
      echo "$round | $command | $build | $(tail -n 1 "$work/time.txt") | $hash"
      rm -rf "$work"
    done
  done
done
