#!/usr/bin/env bash
# Builds the search core, the window layer and the program with
# ThreadSanitizer into build/tsan and runs, under it, the search core's tests
# (platform/searchcore), the window layer's (platform/win32, platform/mfc,
# platform/desktop) and the runs of the whole program (which start
# build/tsan/bin/Vistrel, itself built with ThreadSanitizer).
#
# Every report, of a test program or of a program a test started, lands in
# build/tsan/reports/<pid>.<pid>; the run ends with the list of distinct
# reports (kind and first frames) and fails when there is one. Reports the
# file scripts/tsan.supp names, each with its reason, are not made.
#
#   VISTREL_TSAN_JOBS   tests run at once (default 3)
#   VISTREL_WAIT_SCALE  how much longer the whole-program runs wait for what
#                       the program shows (default 4: everything runs slower)
#   VISTREL_TSAN_TESTS  a ctest -R pattern to run only some of the tests
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=build/tsan
jobs=${VISTREL_TSAN_JOBS:-3}
source scripts/prepare.sh
cmake $(generator "$build") -S . -B "$build" -DVISTREL_TSAN=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" >/dev/null

core=(searchcore_tests searchcore_engine_tests recorder_net_tests fakecore_tests bankstore_tests)
window=(win32_tests win32_user_tests win32_resources_tests win32_dialogs_tests win32_controls_tests
        win32_commctrl_tests win32_commdlg_tests win32_print_tests mfc_tests mfc_windows_tests
        mfc_commdlg_tests desktop_tests)
# The whole-program runs (label "program") live in the rooms' *_program_tests.
programs=()
targets=$(cmake --build "$build" --target help)
for t in mainwnd_program_tests app_program_tests; do
  # (a room whose folder holds no whole-program run makes no such program;
  # Make lists a target as "... name", Ninja as "name: phony")
  grep -qxE "(\.\.\. )?$t(: phony)?" <<<"$targets" && programs+=("$t")
done
if [ ${#programs[@]} -eq 0 ]; then
  echo "tsan.sh: the build makes no whole-program test program" >&2
  exit 1
fi
cmake --build "$build" -j"$jobs" --target "${core[@]}" "${window[@]}" "${programs[@]}"

# The tests to run: every test of the core's and the window layer's
# programs, and the whole-program runs by their label.
# (Named by its full path: ctest opens a relative name from the build
# folder, and takes a name it cannot open for the list itself, which then
# chooses every test of the tree, the placeholders of programs not built
# included.)
chosen=$root/$build/tsan-tests.txt
# (numbered as ctest numbers them, over all tests; -R then narrows the run.)
ctest --test-dir "$build" -N --show-only=json-v1 |
  python3 -c '
import json, os, sys
whole = set(sys.argv[1].split())
picked = []
for number, test in enumerate(json.load(sys.stdin)["tests"], 1):
    program = os.path.basename((test.get("command") or [""])[0])
    labels = [v for p in test.get("properties", []) if p.get("name") == "LABELS" for v in p.get("value", [])]
    if program in whole or "program" in labels:
        picked.append(str(number))
if not picked:
    sys.exit("no test chosen")
print("0,0,0," + ",".join(picked))
' "${core[*]} ${window[*]}" >"$chosen"

reports=$root/$build/reports
rm -rf "$reports"
mkdir -p "$reports"
# exitcode=0: a test that drew a report is not failed for it (a program a
# test started and killed could not be); the reports decide below.
# handle_segv=0: an access fault goes to the program's own handler, which
# reports it as the platform does (tests look at that report and exit code).
export TSAN_OPTIONS="log_path=$reports/tsan suppressions=$root/scripts/tsan.supp exitcode=0 second_deadlock_stack=1 history_size=4 halt_on_error=0 handle_segv=0"
export VISTREL_WAIT_SCALE=${VISTREL_WAIT_SCALE:-4}
start=$(date +%s)
status=0
ctest --test-dir "$build" -j"$jobs" --output-on-failure ${VISTREL_TSAN_TESTS:+-R "$VISTREL_TSAN_TESTS"} -I "$chosen" || status=$?
echo "tests under ThreadSanitizer: $(( $(date +%s) - start )) s"

python3 scripts/sanitizer_reports.py tsan "$reports" || status=1
exit "$status"
