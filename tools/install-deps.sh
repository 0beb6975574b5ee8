#!/usr/bin/env bash
# Installs the build tools and GoogleTest where they are missing (Debian):
# g++ for the main build, clang with its OpenMP runtime for tools/test-clang.sh.
set -euo pipefail
need=()
command -v cmake > /dev/null || need+=(cmake)
command -v g++ > /dev/null || need+=(g++)
command -v clang++ > /dev/null || need+=(clang)
command -v make > /dev/null || need+=(make)
[ -f /usr/include/gtest/gtest.h ] || need+=(libgtest-dev)
dpkg -s libomp-14-dev > /dev/null 2>&1 || need+=(libomp-14-dev)
[ ${#need[@]} -eq 0 ] && exit 0
sudo=""
[ "$(id -u)" -eq 0 ] || sudo=sudo
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -q
$sudo apt-get install -y -q "${need[@]}"
