#!/usr/bin/env bash
# tessaly-soak against stand-ins of the program, each on an X server of its
# own, side by side: each must end in the fault of its kind.
#   quit     shows its bar and takes input, but ignores the quit: "the quit
#            needed SIGTERM"
#   startup  stands still (SIGSTOP) before its bar: a hang, as at any time
#   blocking sleeps in a blocking wait of its own, its loop not running:
#            a hang once it outlasts the bound a pumping wait has
#   early    stands still before its probe's first status write: a hang
#            "before its bar showed", with its own inputs
#   exit     shows its bar, takes input and ends with exit status 0 though
#            nothing asked it to quit
# Each case runs in a session of its own: a stand-in that stands still is
# touched by no other case's ending (a process group left with a stopped
# member and no parent in its session outside it is sent SIGHUP).
#
#   soak_watch_test.sh SOAK-DRIVER SOURCE-DIR
set -uo pipefail
driver=$1 src=$2
command -v Xvfb >/dev/null || { echo "skipped: Xvfb is missing"; exit 77; }

work=$(mktemp -d)
xvfbs=()
cleanup() {
  for x in "${xvfbs[@]}"; do kill "$x" 2>/dev/null; done  # the X servers this test started, by id
  rm -rf "$work"
}
trap cleanup EXIT

# The simulator's stand-in: starts the program after --run and, as the
# simulator does, hands SIGTERM on to it.
cat > "$work/sim" <<'SIM'
#!/usr/bin/env bash
while [ $# -gt 0 ] && [ "$1" != --run ]; do shift; done
"$2" &
child=$!
trap 'kill "$child"; wait "$child"; exit 0' TERM
wait "$child"
SIM
# The program's stand-in: its probe's files, counting every input as taken.
cat > "$work/program" <<'PROGRAM'
#!/usr/bin/env bash
probe=$TESSALY_SOAK_PROBE
n=0 beat=0 sleeping=0 input=0 bar=1
start=$(date +%s%3N)
[ "$STANDIN" = early ] && kill -STOP $$
while :; do
  now=$(date +%s%3N)
  n=$((n + 1))
  case "$STANDIN" in
    startup)
      bar=0
      [ $((now - start)) -gt 2000 ] && kill -STOP $$ ;;
    blocking)
      # From its 3rd second on, inside a wait: its loop runs no more.
      if [ $((now - start)) -gt 3000 ]; then sleeping=1 beat=$((now - start - 3000)); fi ;;
    exit)
      [ $((now - start)) -gt 8000 ] && exit 0 ;;
  esac
  [ "$sleeping" = 1 ] || input=$n
  {
    echo "snapshot $n input $input"
    [ "$bar" = 1 ] && printf 'W 1 0 0 400 50 CMainFrame en=1 active=1\tStand-in\n'
    echo end
  } > "$probe/windows.tmp"
  mv "$probe/windows.tmp" "$probe/windows"
  echo "beat_age_ms $beat input $input sleeping $sleeping sleep_age_ms -1 seq $n" > "$probe/status.tmp"
  mv "$probe/status.tmp" "$probe/status"
  sleep 0.2
done
PROGRAM
chmod 755 "$work/sim" "$work/program"

start_case() {  # CASE SECONDS
  local c=$1 run=$work/$1
  mkdir -p "$run/probe"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$run/display" >"$run/xvfb.log" 2>&1 &
  xvfbs+=($!)
  for _ in $(seq 100); do [ -s "$run/display" ] && break; sleep 0.1; done
  (
    STANDIN=$c TESSALY_SOAK_PROBE="$run/probe" setsid --wait "$driver" --display ":$(head -1 "$run/display")" \
      --run-dir "$run" --sim "$work/sim" --program "$work/program" --check /bin/true \
      --scenario stand-in --windows "$src/tools/soak_windows.txt" --seconds "$2" --seed 7 \
      --quit-seconds 10 >"$run/stdout" 2>"$run/stderr"
    echo $? > "$run/rc"
  ) &
}
# The quit comes at 4 s; the others are found long before their time is up.
waits=()
start_case quit 4
waits+=($!)
start_case startup 300
waits+=($!)
start_case blocking 300
waits+=($!)
start_case early 300
waits+=($!)
start_case exit 300
waits+=($!)
for w in "${waits[@]}"; do wait "$w"; done

failures=0
expect() {  # CASE TEXT: the summary's first line tells it
  local run=$work/$1
  local line
  line=$(head -1 "$run/summary.txt" 2>/dev/null)
  if [ "$(cat "$run/rc" 2>/dev/null)" != 1 ] || [[ "$line" != *"$2"* ]]; then
    echo "FAILED: $1: the soak ended with $(cat "$run/rc" 2>/dev/null), not telling \"$2\": $line"
    tail -5 "$run/stderr"
    failures=$((failures + 1))
  fi
}
expect quit ": the quit needed SIGTERM (it then ended with "
grep -q "CMainFrame \"Stand-in\"" "$work/quit/soak.log" ||
  { echo "FAILED: quit: the fault does not name the windows"; failures=$((failures + 1)); }
expect startup ": hang: its status has not been written for 6"
expect blocking ": hang: inside a blocking wait of its own for 4"
expect early ": hang: no status written in 6"
grep -q "s since its start, before its bar showed" "$work/early/summary.txt" ||
  { echo "FAILED: early: the hang does not say it came before the bar"; failures=$((failures + 1)); }
grep -A3 "its own inputs since its start:" "$work/early/soak.log" | grep -q " start fresh" ||
  { echo "FAILED: early: the hang does not give its own inputs"; failures=$((failures + 1)); }
expect exit ": the program ended cleanly (exit status 0) with no quit, off, unplug or power question"
[ "$failures" = 0 ] && echo passed
exit $((failures > 0))
