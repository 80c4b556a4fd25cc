#!/usr/bin/env bash
# lsan_check.sh PROGRAM SUPPRESSIONS: with whole stacks (fast_unwind_on_malloc=0,
# so that every stack under the event loop passes through glib), a leak of
# our own code under the loop is reported, and glib's own memory is not.
set -uo pipefail
program=$1 supp=$2
run() {
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:exitcode=23 \
    LSAN_OPTIONS="suppressions=$supp:print_suppressions=0:fast_unwind_on_malloc=0" \
    QT_QPA_PLATFORM=offscreen "$program" "$1" 2>&1
}
status=0
out=$(run ours); rc=$?
if [ $rc -eq 0 ] || ! grep -q "LeakUnderTheLoop" <<<"$out" || ! grep -q "libglib-2.0" <<<"$out"; then
  echo "FAIL: a leak of our code under the event loop is not reported (exit $rc):"
  echo "$out"
  status=1
else
  echo "reported: a leak of our code under the event loop"
fi
out=$(run glib); rc=$?
if [ $rc -ne 0 ]; then
  echo "FAIL: glib's own memory is reported (exit $rc):"
  echo "$out"
  status=1
else
  echo "not reported: glib's own memory"
fi
exit $status
