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
# The benchmarks' build and then the fuzz build (clang, build/fuzz) go on
# behind the tests at the lowest priority: the tests keep the cores they
# ask for, and the builds take what the tests leave idle, most of all while
# the whole program's runs wait for its windows. The step that needs one of
# them waits for it and builds it again itself (nothing left to do when the
# build behind went well; its errors where it did not). The builds' process
# group ends with the script.
rm -f build/bench-build.done
mkdir -p build/fuzz
set -m
nice -n 19 bash -c 'cmake --build build -j"$1" --target vistrel_benchmarks >build/bench-build.log 2>&1
  touch build/bench-build.done
  bash scripts/fuzz.sh --build-only >build/fuzz/build.log 2>&1' - "$cores" &
behind=$!
set +m
trap 'kill -- -"$behind" 2>/dev/null || true' EXIT
# Once a step waits for the builds, nothing else asks for the cores: they
# go on at the ordinary priority (where the system lets a user raise it).
hurry() { renice -n 0 -g "$behind" >/dev/null 2>&1 || true; }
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
# Two builds may not share a folder at once.
hurry
while [ ! -f build/bench-build.done ] && kill -0 "$behind" 2>/dev/null; do sleep 1; done
phase "the benchmarks' build behind the tests, waited for"
bash scripts/bench_smoke.sh
phase "benchmarks (the rest of their build, smoke runs)"
hurry
wait "$behind" || true
phase "the fuzz build behind the tests, waited for"
bash scripts/fuzz.sh
phase "fuzzing (the rest of its build, runs)"
