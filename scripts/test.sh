#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test, then every
# benchmark once at its smallest size (a smoke run: it must not fail), then
# the fuzz targets for a bounded time (a clang build in build/fuzz).
set -euo pipefail
cd "$(dirname "$0")/.."
# Each phase says how long it took, so a slow run shows where its time went.
began=$SECONDS
phase() {
  echo "phase: $1 took $((SECONDS - began)) s"
  began=$SECONDS
}
bash scripts/build.sh
phase build
cores=$(nproc)
# The in-process tests: each keeps about half a core busy on the whole
# (many wait on a window, a timer or another process), so on a machine of
# few cores twice as many run at a time as there are cores, up to eight.
jobs=$(( cores * 2 ))
limit=$(( cores > 8 ? cores : 8 ))
(( jobs <= limit )) || jobs=$limit
ctest --test-dir build -j"$jobs" --output-on-failure -LE program
phase "in-process tests"
# The runs of the whole program (label "program": each starts Vistrel on a
# desktop of its own and drives it from outside) come after the rest, a
# third of the cores' worth at a time (each program runs several threads of
# its own), and never fewer than two: most of a run is spent waiting for the
# program's windows, so even two cores keep two runs busy.
runs=$(( cores / 3 ))
(( runs >= 2 )) || runs=2
ctest --test-dir build -j"$runs" --output-on-failure -L program
phase "whole-program runs"
bash scripts/bench_smoke.sh
phase "benchmarks (build and smoke runs)"
bash scripts/fuzz.sh
phase "fuzzing (build and runs)"
