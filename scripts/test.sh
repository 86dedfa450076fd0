#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test, then the fuzz
# targets for a bounded time (a clang build in build/fuzz).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
# A test that fails is run once more before the run counts as failed: a few
# tests still miss their waits on a fully loaded machine; the first failure
# stays in the log.
# The runs of the whole program (each starts Vistrel on its own desktop and
# drives it from outside) go three at a time after the rest, so that their
# waits for windows and pictures are not starved by a full machine.
programs='OnTheDesk\.|PlaybackPlay\.|PrintProgram\.|RemoteProgram\.|ProgramStart\.'
ctest --test-dir build -j"$(nproc)" --output-on-failure --repeat until-pass:2 -E "$programs"
ctest --test-dir build -j3 --output-on-failure --repeat until-pass:2 -R "$programs"
bash scripts/fuzz.sh
