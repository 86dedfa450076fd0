#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test, then the fuzz
# targets for a bounded time (a clang build in build/fuzz).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
ctest --test-dir build -j"$(nproc)" --output-on-failure
bash scripts/fuzz.sh
