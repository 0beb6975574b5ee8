#!/usr/bin/env bash
# Installs the build tools, GoogleTest and clang with its runtimes where they
# are missing (Debian): g++ for the main build, clang with its OpenMP runtime
# for tools/test-clang.sh, and its sanitizer and libFuzzer runtimes for
# tools/test-sanitize.sh.
set -euo pipefail
need=()
command -v cmake > /dev/null || need+=(cmake)
command -v g++ > /dev/null || need+=(g++)
command -v clang++ > /dev/null || need+=(clang)
command -v make > /dev/null || need+=(make)
[ -f /usr/include/gtest/gtest.h ] || need+=(libgtest-dev)
for package in libclang-rt-14-dev libomp-14-dev; do
  dpkg-query -W -f='${Status}' "$package" 2> /dev/null | grep -q 'ok installed' || need+=("$package")
done
[ ${#need[@]} -eq 0 ] && exit 0
sudo=""
[ "$(id -u)" -eq 0 ] || sudo=sudo
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -q
$sudo apt-get install -y -q "${need[@]}"
