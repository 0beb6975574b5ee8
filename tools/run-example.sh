#!/usr/bin/env bash
# Runs the likelihood evaluator on the example data in a scratch copy of
# examples/realistic, keeps its output file and standard output in
# build/example/ and prints where they are. The scratch copy is removed when
# the script ends, whether the run succeeds or fails; a failed run leaves no
# result in build/example/.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
result=$top/build/example
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$result"
rm -f "$result/out.txt" "$result/stdout.txt"
cp "$top"/examples/realistic/*.txt "$work"/
cd "$work"
"$top"/build/likelihood_evaluation x.txt out.txt | tee stdout.txt
cp out.txt stdout.txt "$result"/
echo "standard output: $result/stdout.txt"
echo "result: $result/out.txt"
cat "$result/out.txt"
