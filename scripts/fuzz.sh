#!/usr/bin/env bash
# Builds the libFuzzer targets with clang into build/fuzz (only the libraries
# they need) and runs them within a total time: VISTREL_FUZZ_TOTAL_SECONDS
# (default 90) shared out over the targets and the cores, unless
# VISTREL_FUZZ_SECONDS sets each target's time itself. Each run starts from
# the seed VISTREL_FUZZ_SEED (default 1; 0 draws a fresh one each run).
# Findings are kept in build/fuzz/findings. With --build-only it builds the
# targets and runs none (the test command builds them behind its tests).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/prepare.sh
configure() {
  cmake $(generator build/fuzz) -S . -B build/fuzz -DVISTREL_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ "${launcher[@]}" \
    -DVISTREL_FUZZ_SECONDS="$1" -DVISTREL_FUZZ_SEED="${VISTREL_FUZZ_SEED:-1}" >/dev/null
}
cores=$(nproc)
seconds=${VISTREL_FUZZ_SECONDS:-}
configure "${seconds:-10}"
if [ "${1:-}" = --build-only ]; then
  # The seconds and the seed go into the tests alone: configured again for
  # the run, the folder has nothing to compile again.
  exec cmake --build build/fuzz -j"$cores" --target vistrel_fuzzers
fi
if [ -z "$seconds" ]; then
  targets=$(ctest --test-dir build/fuzz -N -L fuzz | grep -cE 'Test +#[0-9]+: Fuzz\.[A-Za-z0-9_]+$' || true)
  (( targets >= 1 )) || targets=1
  rounds=$(( (targets + cores - 1) / cores ))
  seconds=$(( ${VISTREL_FUZZ_TOTAL_SECONDS:-90} / rounds ))
  (( seconds >= 2 )) || seconds=2
  configure "$seconds"
fi
echo "Fuzzing each target for ${seconds} s, ${cores} at a time"
cmake --build build/fuzz -j"$cores" --target vistrel_fuzzers
mkdir -p build/fuzz/findings
started=$(mktemp)
status=0
ctest --test-dir build/fuzz -L fuzz -j"$cores" --output-on-failure || status=$?
# What each target did, from libFuzzer's final lines in the run's log: the
# inputs it ran, how many a second, and the code edges it reached.
awk '
  /^[0-9]+\/[0-9]+ Test: Fuzz\.[A-Za-z0-9_]+$/ { name = $3; sub(/^Fuzz\./, "", name); cov = "-" }
  /^#[0-9]+/ { for (i = 1; i < NF; ++i) if ($i == "cov:") cov = $(i + 1) }
  /^stat::number_of_executed_units:/ { runs[name] = $2 }
  /^stat::average_exec_per_sec:/ { rate[name] = $2; edges[name] = cov }
  END {
    if (length(runs) == 0) exit
    printf "%-28s %12s %10s %8s\n", "target", "inputs", "per second", "edges"
    for (n in runs) printf "%-28s %12s %10s %8s\n", n, runs[n], rate[n], edges[n] | "sort"
  }' build/fuzz/Testing/Temporary/LastTest.log || true
# An input that crashed a target, hung it past -timeout or ran it out of
# memory is kept; name the ones this run found. libFuzzer keeps its slowest
# inputs there too (slow-unit-*): named, but no failure.
found=$(find build/fuzz/findings -type f -newer "$started" ! -name '*slow-unit-*' | sort)
slow=$(find build/fuzz/findings -type f -newer "$started" -name '*slow-unit-*' | sort)
rm -f "$started"
if [ -n "$slow" ]; then
  echo "Slow inputs of this run:"
  echo "$slow"
fi
if [ -n "$found" ]; then
  echo "Findings of this run (replay one with build/fuzz/bin/<target> <file>):"
  echo "$found"
  (( status != 0 )) || status=1
fi
exit "$status"
