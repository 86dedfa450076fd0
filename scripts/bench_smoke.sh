#!/usr/bin/env bash
# Builds every benchmark into build/bench and runs each of its benchmarks
# once at its smallest size (the first of each family, as they are
# registered smallest first), for as short a time as the benchmark allows:
# a run that aborts, ends with a status other than 0 or reports an error
# fails the step, so a benchmark that no longer runs is seen before anyone
# needs its figures. The figures of such a run mean nothing.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --build build -j"$(nproc)" --target vistrel_benchmarks
scratch=build/bench/smoke
rm -rf "$scratch"
mkdir -p "$scratch"
failed=()
start=$SECONDS
for bench in build/bench/*; do
  [ -f "$bench" ] && [ -x "$bench" ] || continue
  name=$(basename "$bench")
  # The first instance of each family: "BM_X/0/64/iterations:3" -> BM_X.
  filter=$("$bench" --benchmark_list_tests=true |
    awk -F/ '!seen[$1]++ { gsub(/[][.*+?^$(){}|\\]/, "\\\\&"); printf "%s%s", sep, $0; sep = "|" }')
  [ -n "$filter" ] || continue
  began=$SECONDS
  # Each benchmark in a folder of its own: those that make a machine home
  # or files put them under TMPDIR.
  mkdir -p "$scratch/$name"
  status=0
  TMPDIR="$PWD/$scratch/$name" "$bench" --benchmark_filter="^($filter)\$" --benchmark_min_time=0.01 \
    >"$scratch/$name.log" 2>&1 || status=$?
  if (( status != 0 )) || grep -q "ERROR OCCURRED" "$scratch/$name.log"; then
    failed+=("$name")
    echo "bench smoke: $name FAILED (status $status, $((SECONDS - began)) s); its output:"
    tail -n 40 "$scratch/$name.log"
  else
    echo "bench smoke: $name ok ($((SECONDS - began)) s)"
  fi
  rm -rf "${scratch:?}/$name"
done
echo "bench smoke: $(( SECONDS - start )) s in all"
if (( ${#failed[@]} )); then
  echo "bench smoke: failed: ${failed[*]}"
  exit 1
fi
