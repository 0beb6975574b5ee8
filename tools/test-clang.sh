#!/usr/bin/env bash
# Builds every program and the unit tests with clang in build-clang and runs
# the unit tests and the reference cases there: the outputs must match the
# same expected bytes as the g++ build. Extra arguments go to ctest.
set -euo pipefail
cd "$(dirname "$0")/.."
CXX=clang++ cmake -S . -B build-clang -DCMAKE_BUILD_TYPE=Release
cmake --build build-clang -j"$(nproc)"
# The unit and reference tiers; the driver tier runs under clang in
# tools/test-sanitize.sh, and the docs tier in the g++ build.
ctest --test-dir build-clang --output-on-failure -L '^(unit|reference)$' "$@"
