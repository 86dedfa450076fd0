#!/usr/bin/env bash
# Runs every in-process test program of a build (the test programs ctest
# knows, but for the whole-program runs labelled "program" and the fuzz
# targets) as one process: once whole in its own order, then shuffled with
# each seed. ctest starts every test in a process of its own, so a test that
# leaves the process other than it found it (a loop level, a message, a
# chosen printer, a hook) fails only here, in a later test.
#
# Each run starts where ctest starts the program's tests, with their
# environment, and its output lands in BUILD/test-order/PROGRAM.RUN.log. The
# run ends with a table of programs by runs (ok, FAIL, or HUNG for a run
# that outlived its bound) and fails when a run did not pass.
#
#   scripts/test_order.sh [BUILD]     the build folder (default build)
#   VISTREL_ORDER_SEEDS    the shuffles' seeds (default "1 2 3")
#   VISTREL_ORDER_JOBS     programs run at once (default 2)
#   VISTREL_ORDER_TIMEOUT  seconds one run may take (default 1800)
#   VISTREL_ORDER_ONLY     a pattern: only the programs whose name matches
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(cd "${1:-build}" && pwd)
seeds=${VISTREL_ORDER_SEEDS:-1 2 3}
jobs=${VISTREL_ORDER_JOBS:-2}
bound=${VISTREL_ORDER_TIMEOUT:-1800}
only=${VISTREL_ORDER_ONLY:-}
logs=$build/test-order
rm -rf "$logs"
mkdir -p "$logs"

# One line a program: its path, the folder its tests run in, and its
# environment (NAME=VALUE words), from the tests ctest lists.
ctest --test-dir "$build" --show-only=json-v1 -LE program 2>/dev/null | python3 -c '
import json, os, sys
tests = os.path.join(sys.argv[1], "tests") + "/"
seen = {}
for t in json.load(sys.stdin)["tests"]:
    # The test programs in BUILD/tests; tests run through an interpreter or
    # a script are not test programs.
    if t["name"].startswith("Fuzz.") or not t.get("command") or not t["command"][0].startswith(tests):
        continue
    exe = t["command"][0]
    if exe in seen:
        continue
    props = {p["name"]: p["value"] for p in t.get("properties", [])}
    env = list(props.get("ENVIRONMENT", []))
    for m in props.get("ENVIRONMENT_MODIFICATION", []):
        name, _, rest = m.partition("=")
        op, _, value = rest.partition(":")
        if op == "set":
            env.append(name + "=" + value)
    seen[exe] = (props.get("WORKING_DIRECTORY", "."), env)
for exe, (cwd, env) in sorted(seen.items()):
    print(exe, cwd, *env)
' "$build" >"$logs/programs"
if [[ -n $only ]]; then
  grep -E "/[^/ ]*${only}[^/ ]* " "$logs/programs" >"$logs/programs.only" || true
  mv "$logs/programs.only" "$logs/programs"
fi
if [[ ! -s $logs/programs ]]; then
  echo "no test programs found in $build" >&2
  exit 1
fi

runs=(whole)
for s in $seeds; do runs+=("seed$s"); done

# One program, every run in turn; a line "PROGRAM RUN RESULT SECONDS" each.
one() {
  local exe=$1 cwd=$2
  shift 2
  local name run flags rc start
  name=$(basename "$exe")
  for run in "${runs[@]}"; do
    flags=(--gtest_also_run_disabled_tests)
    [[ $run == seed* ]] && flags+=(--gtest_shuffle --gtest_random_seed="${run#seed}")
    start=$(date +%s)
    rc=0
    (cd "$cwd" && env "$@" timeout -k 10 "$bound" "$exe" "${flags[@]}") >"$logs/$name.$run.log" 2>&1 || rc=$?
    local result=ok
    ((rc == 124 || rc == 137)) && result=HUNG
    ((rc != 0 && rc != 124 && rc != 137)) && result=FAIL
    echo "$name $run $result $(($(date +%s) - start))" >>"$logs/results"
  done
}
export -f one
export logs bound
export RUNS="${runs[*]}"
: >"$logs/results"
# xargs hands each program line over as words.
xargs -P "$jobs" -L 1 bash -c 'runs=($RUNS); one "$@"' _ <"$logs/programs"

python3 - "$logs/results" "${runs[@]}" <<'EOF'
import sys
path, runs = sys.argv[1], sys.argv[2:]
table = {}
for line in open(path):
    name, run, result, seconds = line.split()
    table.setdefault(name, {})[run] = f"{result} {seconds}s"
width = max(len(n) for n in table)
print(f"{'program':<{width}}  " + "  ".join(f"{r:<10}" for r in runs))
for name in sorted(table):
    print(f"{name:<{width}}  " + "  ".join(f"{table[name].get(r, '-'):<10}" for r in runs))
bad = [(n, r) for n in table for r, v in table[n].items() if not v.startswith("ok")]
for n, r in sorted(bad):
    print(f"not passed: {n} {r} (log: {n}.{r}.log)")
sys.exit(1 if bad else 0)
EOF
