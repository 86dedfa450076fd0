#!/usr/bin/env bash
# Configures and builds everything into build/ (the benchmarks apart: see
# README). A compiler cache is used where one is installed.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/prepare.sh
cmake $(generator build) -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" >/dev/null
cmake --build build -j"$(nproc)"
