#!/usr/bin/env bash
# Builds every benchmark into build/bench and runs each of its benchmarks
# once at its smallest size (the first of each family, as they are
# registered smallest first), for as short a time as the benchmark allows:
# a run that aborts, ends with a status other than 0 or reports an error
# fails the step, so a benchmark that no longer runs is seen before anyone
# needs its figures. The figures of such a run mean nothing. As many
# benchmark programs run at a time as there are cores, two at least: much
# of their time is spent writing files and making recordings. The ones
# that measure the whole program (program_*) run after them, one at a
# time, as the whole-program tests do: they drive it on a desktop of its
# own and wait for its windows.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --build build -j"$(nproc)" --target vistrel_benchmarks
scratch=build/bench/smoke
rm -rf "$scratch"
mkdir -p "$scratch"
jobs=$(nproc)
(( jobs >= 2 )) || jobs=2
start=$SECONDS
# The storage benchmarks move as many bytes as their sizes say (a GiB and
# more for the realistic runs); a smoke run moves a few MiB through the same
# paths.
export VISTREL_BENCH_BYTES=$((16 << 20)) VISTREL_BENCH_SYNC_BYTES=$((4 << 20))
export VISTREL_BENCH_READER_BYTES=$((16 << 20)) VISTREL_BENCH_CLIP_BYTES=$((4 << 20))
# The whole program's CPU is measured over one second instead of ten.
export VISTREL_BENCH_WINDOW_SECONDS=1
# The playback engine's short streams last two seconds each instead of five.
export VISTREL_BENCH_ENGINE_SECONDS=2

# Runs one benchmark program; its status and seconds go to <name>.result.
smoke() {
  local bench=$1 name filter status=0 began=$SECONDS
  name=$(basename "$bench")
  # The first instance of each family: "BM_X/0/64/iterations:3" -> BM_X.
  filter=$("$bench" --benchmark_list_tests=true |
    awk -F/ '!seen[$1]++ { gsub(/[][.*+?^$(){}|\\]/, "\\\\&"); printf "%s%s", sep, $0; sep = "|" }') || status=list
  # Each in a folder of its own: those that make a machine home or files
  # put them under TMPDIR.
  mkdir -p "$scratch/$name"
  if [ "$status" = 0 ] && [ -n "$filter" ]; then
    TMPDIR="$PWD/$scratch/$name" "$bench" --benchmark_filter="^($filter)\$" --benchmark_min_time=0.01 \
      >"$scratch/$name.log" 2>&1 || status=$?
    if [ "$status" = 0 ] && grep -q "ERROR OCCURRED" "$scratch/$name.log"; then status=error; fi
  fi
  rm -rf "${scratch:?}/$name"
  echo "$status $((SECONDS - began))" >"$scratch/$name.result"
}

benches=() programs=()
for bench in build/bench/*; do
  [ -f "$bench" ] && [ -x "$bench" ] || continue
  case $(basename "$bench") in
    program_*) programs+=("$bench") ;;
    *) benches+=("$bench") ;;
  esac
done
for bench in "${benches[@]}"; do
  while (( $(jobs -rp | wc -l) >= jobs )); do wait -n || true; done
  smoke "$bench" &
done
wait
for bench in "${programs[@]}"; do smoke "$bench"; done
benches+=("${programs[@]}")

failed=()
for bench in "${benches[@]}"; do
  name=$(basename "$bench")
  read -r status seconds <"$scratch/$name.result"
  if [ "$status" = 0 ]; then
    echo "bench smoke: $name ok (${seconds} s)"
  else
    failed+=("$name")
    echo "bench smoke: $name FAILED (status $status, ${seconds} s); its output:"
    tail -n 40 "$scratch/$name.log"
  fi
done
echo "bench smoke: $(( SECONDS - start )) s in all, $jobs at a time"
if (( ${#failed[@]} )); then
  echo "bench smoke: failed: ${failed[*]}"
  exit 1
fi
