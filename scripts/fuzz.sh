#!/usr/bin/env bash
# Builds the libFuzzer targets with clang into build/fuzz (only the libraries
# they need) and runs each for a bounded time (VISTREL_FUZZ_SECONDS, default
# 10) from the seed VISTREL_FUZZ_SEED (default 1; 0 draws a fresh one each
# run). Findings are kept in build/fuzz/findings.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S . -B build/fuzz -DVISTREL_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ "${launcher[@]}" \
  -DVISTREL_FUZZ_SECONDS="${VISTREL_FUZZ_SECONDS:-10}" -DVISTREL_FUZZ_SEED="${VISTREL_FUZZ_SEED:-1}" >/dev/null
cmake --build build/fuzz -j"$(nproc)" --target vistrel_fuzzers
ctest --test-dir build/fuzz -L fuzz -j"$(nproc)" --output-on-failure
