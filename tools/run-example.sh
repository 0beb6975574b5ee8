#!/usr/bin/env bash
# Runs the likelihood evaluator on the example data in a scratch copy of
# examples/realistic and prints the output file. The scratch copy is removed
# when the script ends, whether the run succeeds or fails.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$top"/examples/realistic/*.txt "$work"/
cd "$work"
"$top"/build/likelihood_evaluation x.txt out.txt
echo "output file $work/out.txt:"
cat out.txt
