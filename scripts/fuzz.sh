#!/usr/bin/env bash
# Builds the libFuzzer targets with clang into build/fuzz (only the libraries
# they need) and runs them within a total time: VISTREL_FUZZ_TOTAL_SECONDS
# (default 90) shared out over the targets and the cores, unless
# VISTREL_FUZZ_SECONDS sets each target's time itself. Each run starts from
# the seed VISTREL_FUZZ_SEED (default 1; 0 draws a fresh one each run).
# Findings are kept in build/fuzz/findings.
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
ctest --test-dir build/fuzz -L fuzz -j"$cores" --output-on-failure
