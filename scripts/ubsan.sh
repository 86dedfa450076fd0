#!/usr/bin/env bash
# Builds the whole tree with the undefined-behaviour sanitizer (vptr check
# included) into build/ubsan and runs, under it, the in-process tests
# (everything but the label "program") and then the runs of the whole
# program (label "program": they start build/ubsan/bin/Vistrel, itself built
# with the sanitizer).
#
# A finding does not stop the program: every report, of a test program or of
# a program a test started, lands in build/ubsan/reports/ubsan.<pid>; the run
# ends with the list of distinct reports (kind, where, and first frames) and
# fails when there is one. Reports the file scripts/ubsan.supp names, each
# with its reason, are not made.
#
#   VISTREL_UBSAN_JOBS      in-process tests run at once (default 4)
#   VISTREL_UBSAN_RUNS      whole-program runs at once (default 2; 0 leaves
#                           them out)
#   VISTREL_WAIT_SCALE      how much longer the whole-program runs wait for
#                           what the program shows (default 2)
#   VISTREL_UBSAN_TESTS     a ctest -R pattern to run only some of the tests
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=build/ubsan
jobs=${VISTREL_UBSAN_JOBS:-4}
runs=${VISTREL_UBSAN_RUNS:-2}
bash scripts/deps.sh
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S . -B "$build" -DVISTREL_UBSAN=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" >/dev/null
# Every test program, the program and the tools the tests start.
cmake --build "$build" -j"$jobs"

reports=$root/$build/reports
rm -rf "$reports"
mkdir -p "$reports"
supp=
[[ -f scripts/ubsan.supp ]] && supp=" suppressions=$root/scripts/ubsan.supp"
# halt_on_error=0: a report is logged and the program goes on, so one run
# collects every finding; a test is not failed for one (the reports decide
# below). handle_*=0: a fault goes to the program's own handler, which
# reports it as the platform does (tests look at that report and exit code).
export UBSAN_OPTIONS="log_path=$reports/ubsan print_stacktrace=1 halt_on_error=0 report_error_type=1 handle_segv=0 handle_sigbus=0 handle_sigfpe=0 handle_abort=0$supp"
export VISTREL_WAIT_SCALE=${VISTREL_WAIT_SCALE:-2}
select=(${VISTREL_UBSAN_TESTS:+-R "$VISTREL_UBSAN_TESTS"})
start=$(date +%s)
status=0
ctest --test-dir "$build" -j"$jobs" --output-on-failure -LE program "${select[@]}" || status=$?
echo "in-process tests under the undefined-behaviour sanitizer: $(( $(date +%s) - start )) s"
if (( runs > 0 )); then
  start=$(date +%s)
  ctest --test-dir "$build" -j"$runs" --output-on-failure -L program "${select[@]}" || status=$?
  echo "whole-program runs under the undefined-behaviour sanitizer: $(( $(date +%s) - start )) s"
fi

python3 - "$reports" <<'EOF' || status=1
import glob, re, sys
seen = {}
start = re.compile(r"^(.*?):(\d+):\d+: runtime error: (.*)$", re.M)
for path in sorted(glob.glob(sys.argv[1] + "/ubsan.*")):
    text = open(path, errors="replace").read()
    found = list(start.finditer(text))
    for k, m in enumerate(found):
        body = text[m.end():found[k + 1].start() if k + 1 < len(found) else len(text)]
        # The kind without the addresses, which differ from run to run, and
        # the dynamic type the sanitizer saw, where it names one.
        kind = re.sub(r"0x[0-9a-f]+", "0x…", m.group(3))
        note = re.search(r"note: (object is of type '[^']*'|object has invalid vptr)", body)
        if note:
            kind += f" ({note.group(1)})"
        frames = [f for f in re.findall(r"#\d+ 0x[0-9a-f]+ in (.+)$", body, re.M)
                  if "/libsanitizer/" not in f and "/c++/" not in f][:4]
        key = (f"{m.group(1)}:{m.group(2)}", kind)
        seen.setdefault(key, [path, frames, 0])[2] += 1
for (where, kind), (path, frames, count) in sorted(seen.items()):
    print(f"{where}: {kind} ({count}x, first in {path})")
    for frame in frames:
        print(f"    {frame}")
print(f"{len(seen)} distinct undefined-behaviour reports")
sys.exit(1 if seen else 0)
EOF
exit "$status"
