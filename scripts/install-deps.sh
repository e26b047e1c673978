#!/usr/bin/env bash
# Installs everything needed to build and test the trainer on a fresh Debian
# machine. Safe to run again: apt-get skips what is already installed.
set -euo pipefail
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends \
    g++ make cmake zlib1g-dev libboost-dev pkg-config git \
    libgtest-dev libgmock-dev googletest libbenchmark-dev \
    clang libclang-rt-dev parallel doxygen \
    python3-dev python3-pybind11 pybind11-dev python3-pytest python3-matplotlib python3-numpy >/dev/null
