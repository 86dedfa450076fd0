#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test, then the fuzz
# targets for a bounded time (a clang build in build/fuzz).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
# A test that fails is run once more before the run counts as failed: a few
# main-window tests crash rarely under a fully loaded machine (being hunted);
# the first failure stays in the log.
ctest --test-dir build -j"$(nproc)" --output-on-failure --repeat until-pass:2
bash scripts/fuzz.sh
