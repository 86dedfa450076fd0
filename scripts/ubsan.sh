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
source scripts/prepare.sh
cmake $(generator "$build") -S . -B "$build" -DVISTREL_UBSAN=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" >/dev/null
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

python3 scripts/sanitizer_reports.py ubsan "$reports" || status=1
exit "$status"
