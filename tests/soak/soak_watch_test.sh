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
#   exit     shows its bar, takes input, stalls (its loop stands still) from
#            its 3rd to its 10th second, and ends with exit status 0 though
#            nothing asked it to quit; the slow answer gives the heartbeat's
#            age
#   stopped  as exit, but the whole process stands still (SIGSTOP) for 8 s:
#            the slow answer gives the status file's age, the heartbeat's
#            standing still with the process
#   prebar   asks its start-up question ("Now recoding") before its bar and
#            ends at its first button ("Quitting"); the time is up before
#            it is answered: the soak's quit answers it, nothing found
# and three that quit from a menu twice, on a replay, the stored records read
# back by a stand-in of tessaly-soak-check after each run:
#   lost     a track gone by hand while the Move dialog stood open and its
#            OK was pressed: a lost record
#   erased   a track erased with the Erase dialog's OK pressed, the disc's
#            key following its contents: nothing found
#   twokeys  a second disc record under a disc's key: a fault
#   erasereturn  as erased, but Return pressed in the Erase dialog, which
#            answers No there: a lost record
# and those that end cleanly long after a press on their Quit:
#   stale    the press did nothing, and the quit asked is older than the
#            soak's own quit waits: a fault
#   boxed    the power question's "Shut off power" pressed, the box on a
#            power-off not confirmed answered late: nothing found
#   menubox  a box that stood before the quit was asked, answered late: it
#            does not keep the quit going, a fault
#   otherbox a box that came up after the quit was asked, not one the quit
#            opens, answered late: a fault
# and two whose power question shows after their Quit, ending soon after:
#   cancelled  the question's Cancel pressed: no quit, a fault
#   answered   its "Do not shut off power" pressed, no Quit before: nothing
#              found
#   escaped    its "Shut off power" pressed, then Escape while it switches
#              the power off (its buttons off): the quit goes on, nothing
#              found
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
echo x >> "$probe/../runs-started"
run=$(wc -l < "$probe/../runs-started")
dialog=""
case "$STANDIN" in lost) dialog="CMoveDlg tid=103" ;; erased|erasereturn) dialog="CEraseDlg tid=104" ;; esac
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
      frozen=0 beat=0
      if [ $((now - start)) -gt 3000 ] && [ $((now - start)) -lt 10000 ]; then
        frozen=1 beat=$((now - start - 3000))
      fi
      [ $((now - start)) -gt 12000 ] && exit 0 ;;
    stopped)
      # From its 3rd second, 8 s standing still, woken by a child of its own.
      if [ $((now - start)) -gt 3000 ] && [ -z "${woken:-}" ]; then
        woken=1
        ( sleep 8; kill -CONT $$ ) &
        kill -STOP $$
      fi
      [ $((now - start)) -gt 14000 ] && exit 0 ;;
    prebar)
      # Its first button pressed (the soak's inputs tell it): it quits.
      bar=0
      grep -q " down 1$" "$probe/../inputs.log" 2>/dev/null && exit 0 ;;
    cancelled|answered|escaped)
      [ $((now - start)) -gt 8000 ] && exit 0 ;;
    lost|erased|erasereturn|twokeys)
      [ $((now - start)) -gt 7000 ] && exit 0 ;;
    stale|boxed|menubox|otherbox)
      [ $((now - start)) -gt 16000 ] && exit 0 ;;
  esac
  [ "$sleeping" = 1 ] || [ "${frozen:-0}" = 1 ] || input=$n
  {
    echo "snapshot $n input $input"
    [ "$bar" = 1 ] && printf 'W 1 0 0 400 50 CMainFrame en=1 active=1\tStand-in\n'
    if [ -n "$dialog" ] && [ "$run" = 2 ]; then
      printf 'W 2 0 60 365 373 CDiscWinBase tid=0 en=0 popup=0 active=0\tSub Window\n'
      printf 'C 0 60 365 373 CDiscWin id=3 en=1 focus=0\t\n'
      printf 'P 60 80 20 20 Part id=2 en=1 focus=0\tCDiscWin\n'
      printf 'W 3 100 100 200 120 %s en=1 popup=0 active=1\t\n' "$dialog"
      printf 'C 110 190 60 20 CSkinButton id=1 en=1 focus=0\t\n'
      printf 'C 180 190 60 20 CSkinButton id=2 en=1 focus=0\t\n'
    fi
    if { [ "$STANDIN" = otherbox ] && [ $((now - start)) -gt 5000 ]; } || [ "$STANDIN" = menubox ]; then
      printf 'W 5 300 300 200 100 QMessageBox en=1 popup=0 active=1\tQuit now?\n'
      printf 'C 320 360 60 20 QPushButton id=0 en=1 focus=0\tYes\n'
    fi
    if [ "$STANDIN" = boxed ] && [ $((now - start)) -gt 8000 ]; then
      printf 'W 8 300 300 200 100 QMessageBox en=1 popup=0 active=1\tThe system did not confirm that its power is off.\n'
      printf 'C 320 360 60 20 QPushButton id=0 en=1 focus=0\tOK\n'
    fi
    if [ "$STANDIN" = prebar ]; then
      printf 'W 6 300 300 300 60 CRecordingStartDlg tid=119 en=1 popup=0 active=1\tNow recoding\n'
      printf 'C 305 330 80 20 QPushButton id=1 en=1 focus=0\tQuitting\n'
      printf 'C 395 330 120 20 QPushButton id=2 en=1 focus=0\tStarting up the program\n'
    fi
    case "$STANDIN" in cancelled|answered|boxed|escaped)
      if [ $((now - start)) -gt 1000 ] && { [ "$STANDIN" != boxed ] || [ $((now - start)) -lt 8000 ]; }; then
        # Switching the power off, the question turns its buttons off.
        en=1
        [ "$STANDIN" = escaped ] && grep -q " down 1$" "$probe/../inputs.log" 2>/dev/null && en=0
        printf 'W 7 300 300 300 60 CPowerOffDlg tid=115 en=1 popup=0 active=1\t\n'
        printf 'C 305 330 80 20 QPushButton id=1018 en=%s focus=0\tShut off power\n' "$en"
        printf 'C 395 330 120 20 QPushButton id=1020 en=%s focus=0\tDo not shut off power\n' "$en"
        printf 'C 525 330 60 20 QPushButton id=1021 en=%s focus=0\tCancel\n' "$en"
      fi ;;
    esac
    # The menu stands open but while the Return in erasereturn's Erase
    # dialog is owed: the key goes to an open menu.
    menu=1
    if [ "$STANDIN" = erasereturn ] && [ "$run" = 2 ] &&
       ! grep -q " keyup Return$" "$probe/../inputs.log" 2>/dev/null; then
      menu=0
    fi
    case "$menu $STANDIN" in "1 "lost|"1 "erased|"1 "erasereturn|"1 "twokeys|"1 "stale|"1 "boxed|"1 "menubox|"1 "otherbox|"1 "cancelled)
      printf 'W 4 500 0 100 40 QMenu en=1 popup=1 active=0\t\n'
      printf 'C 500 5 100 20 MenuItem id=0 en=1 focus=0\tQuit\n' ;;
    esac
    echo end
  } > "$probe/windows.tmp"
  mv "$probe/windows.tmp" "$probe/windows"
  echo "beat_age_ms $beat input $input sleeping $sleeping sleep_age_ms -1 seq $n" > "$probe/status.tmp"
  mv "$probe/status.tmp" "$probe/status"
  sleep 0.2
done
PROGRAM
# tessaly-soak-check's stand-in: deck A's disc of two tracks after the first
# run, after the second what the case did to it.
cat > "$work/check" <<'CHECK'
#!/usr/bin/env bash
echo x >> "$TESSALY_SOAK_PROBE/../checks"
if [ "$(wc -l < "$TESSALY_SOAK_PROBE/../checks")" = 1 ]; then STANDIN=before; fi
case "$STANDIN" in
  lost) printf 'R md1.2db /disc7f01 hm0 @0\nR md1.2db /disc7f01/track1 hm1 @1\n' ;;
  erased|erasereturn) printf 'R md1.2db /disc7f02 hm0 @0\nR md1.2db /disc7f02/track1 hm1 @1\n' ;;
  *) printf 'R md1.2db /disc7f01 hm0 @0\nR md1.2db /disc7f01/track1 hm1 @1\n'
     printf 'R md1.2db /disc7f01/track2 hm2 @2\n'
     [ "$STANDIN" = twokeys ] && printf 'R md1.2db /disc7f01#1 hq @3\n' ;;
esac
exit 0
CHECK
# Two runs, each quit from its menu; in the second a press on the dialog's
# OK first.
cat > "$work/replay" <<'REPLAY'
# two runs
0 start fresh
10 ready
600 move 550 15
700 down 1
760 up 1
800 exit
900 start
1000 ready
1500 move 140 200
1600 down 1
1660 up 1
2000 move 550 15
2100 down 1
2160 up 1
2200 exit
REPLAY
# As replay, but Return pressed in the second run's dialog.
sed 's/^1600 down 1$/1600 keydown Return/; s/^1660 up 1$/1660 keyup Return/' "$work/replay" > "$work/replay-return"
# One run, its Quit pressed at once, then the power question's "Shut off
# power"; the box that comes then answered late.
cat > "$work/replay-boxed" <<'REPLAY'
0 start fresh
10 ready
600 move 550 15
700 down 1
760 up 1
2400 move 345 340
2500 down 1
2560 up 1
11000 move 350 370
11100 down 1
11160 up 1
11200 exit
REPLAY
# One run, its Quit pressed at once.
cat > "$work/replay-stale" <<'REPLAY'
0 start fresh
10 ready
600 move 550 15
700 down 1
760 up 1
800 exit
REPLAY
# One run, its Quit pressed at once, then the power question's Cancel.
cat > "$work/replay-cancelled" <<'REPLAY'
0 start fresh
10 ready
600 move 550 15
700 down 1
760 up 1
2400 move 555 340
2500 down 1
2560 up 1
2600 exit
REPLAY
# One run, the power question's "Do not shut off power" pressed.
cat > "$work/replay-answered" <<'REPLAY'
0 start fresh
10 ready
2400 move 455 340
2500 down 1
2560 up 1
2600 exit
REPLAY
# One run, the power question's "Shut off power" pressed, then Escape.
cat > "$work/replay-escaped" <<'REPLAY'
0 start fresh
10 ready
2400 move 345 340
2500 down 1
2560 up 1
3400 keydown Escape
3440 keyup Escape
3500 exit
REPLAY
chmod 755 "$work/sim" "$work/program" "$work/check"

start_case() {  # CASE SECONDS [DRIVER ARGS...]
  local c=$1 seconds=$2 run=$work/$1
  shift 2
  mkdir -p "$run/probe"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$run/display" >"$run/xvfb.log" 2>&1 &
  xvfbs+=($!)
  for _ in $(seq 100); do [ -s "$run/display" ] && break; sleep 0.1; done
  (
    STANDIN=$c TESSALY_SOAK_PROBE="$run/probe" setsid --wait "$driver" --display ":$(head -1 "$run/display")" \
      --run-dir "$run" --sim "$work/sim" --program "$work/program" --check "$work/check" \
      --scenario stand-in --windows "$src/tools/soak_windows.txt" --seconds "$seconds" --seed 7 \
      --quit-seconds 10 "$@" >"$run/stdout" 2>"$run/stderr"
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
start_case stopped 300
waits+=($!)
# The time is up before the question before its bar is answered.
start_case prebar 1
waits+=($!)
for c in lost erased twokeys; do
  start_case $c 300 --replay "$work/replay"
  waits+=($!)
done
start_case erasereturn 300 --replay "$work/replay-return"
waits+=($!)
start_case stale 300 --replay "$work/replay-stale"
waits+=($!)
start_case boxed 300 --replay "$work/replay-boxed"
waits+=($!)
for c in menubox otherbox; do
  start_case $c 300 --replay "$work/replay-boxed"
  waits+=($!)
done
for c in cancelled answered escaped; do
  start_case $c 300 --replay "$work/replay-$c"
  waits+=($!)
done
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
grep -Eq "slow answer: [0-9]+ ms, the status file's age at most [0-9]+ ms and the heartbeat's age at most [4-9][0-9]{3} ms meanwhile" \
  "$work/exit/soak.log" ||
  { echo "FAILED: exit: no slow answer with the stall's heartbeat age"; failures=$((failures + 1)); }
expect stopped ": the program ended cleanly (exit status 0) with no quit, off, unplug or power question"
grep -Eq "slow answer: [0-9]+ ms, the status file's age at most [6-9][0-9]{3} ms and the heartbeat's age at most [0-9]{1,3} ms meanwhile" \
  "$work/stopped/soak.log" ||
  { echo "FAILED: stopped: no slow answer with the stop's status file age"; failures=$((failures + 1)); }
expect lost ": lost record md1.2db /disc7f01/track2 in a run that made no edit that deletes it"
expect twokeys ": two disc records under one key: md1.2db /disc7f01#1"
expect erasereturn ": lost record md1.2db /disc7f01/track2 in a run that made no edit that deletes it"
expect stale ": the program ended cleanly (exit status 0) with no quit, off, unplug or power question before it (no quit since Quit pressed in a menu 1"
if [ "$(cat "$work/erased/rc" 2>/dev/null)" != 0 ] ||
   ! head -1 "$work/erased/summary.txt" 2>/dev/null | grep -q ": nothing found"; then
  echo "FAILED: erased: $(head -1 "$work/erased/summary.txt" 2>/dev/null)"
  failures=$((failures + 1))
fi
for c in boxed prebar answered escaped; do
  if [ "$(cat "$work/$c/rc" 2>/dev/null)" != 0 ]; then
    echo "FAILED: $c: $(head -1 "$work/$c/summary.txt" 2>/dev/null)"
    failures=$((failures + 1))
  fi
done
expect menubox ": the program ended cleanly (exit status 0) with no quit, off, unplug or power question before it (no quit since Quit pressed in a menu 1"
expect otherbox ": the program ended cleanly (exit status 0) with no quit, off, unplug or power question before it (no quit since Quit pressed in a menu 1"
grep -q "the quit goes on: \"OK\" pressed in QMessageBox \"The system did not confirm" \
  "$work/boxed/runs/run-1/run.log" 2>/dev/null ||
  { echo "FAILED: boxed: the run's log does not tell the quit's own box"; failures=$((failures + 1)); }
expect cancelled ": the program ended cleanly (exit status 0) with no quit, off, unplug or power question before it"
grep -q "the quit withdrawn: \"Cancel\" pressed in the power question" \
  "$work/cancelled/runs/run-1/run.log" 2>/dev/null ||
  { echo "FAILED: cancelled: the run's log does not tell the quit withdrawn"; failures=$((failures + 1)); }
grep -q "the quit goes on: Escape in the power question, after \"Shut off power\" pressed" \
  "$work/escaped/runs/run-1/run.log" 2>/dev/null ||
  { echo "FAILED: escaped: the run's log does not tell the quit going on"; failures=$((failures + 1)); }
grep -q "an edit made: the OK of CEraseDlg tid=104 pressed: md1.2db edit" \
  "$work/erased/runs/run-2/run.log" 2>/dev/null ||
  { echo "FAILED: erased: the run's log does not name the edit made"; failures=$((failures + 1)); }
[ "$failures" = 0 ] && echo passed
exit $((failures > 0))
