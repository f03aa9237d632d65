#!/usr/bin/env bash
# The fatal error path of the real program under Xvfb with a window manager:
# types the name of a PGN file with a rating too wide for its field, starts
# the run with the keyboard, expects the "Program Error" box, answers it with
# Enter, and expects exit code 0 and an entry in ErrorLog.Htm.
#   fatal_error_smoke.sh PATH-TO-velmora [SCREENSHOT.png]
set -u
prog=$(realpath "$1")
shot=${2:-}
caption='velmora.exe 1.08'

for tool in Xvfb openbox xdotool xprop; do
  command -v "$tool" > /dev/null || { echo "FAIL: $tool is not installed (scripts/setup.sh installs it)"; exit 1; }
done

work=$(mktemp -d)
xvfb_pid='' wm_pid='' app_pid=''
cleanup() {
  for pid in $app_pid $wm_pid $xvfb_pid; do kill "$pid" 2> /dev/null; done
  wait 2> /dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }

# waits up to $1 tenths of a second for the command that follows to succeed
poll() {
  local tenths=$1; shift
  for ((i = 0; i < tenths; i++)); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}

printf '[White "Alpha"]\r\n[Black "Beta"]\r\n[Result "1-0"]\r\n[WhiteElo "100000"]\r\n[BlackElo "2200"]\r\n\r\n1. e4 1-0\r\n' \
  > "$work/games.pgn"

Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3> "$work/display" 2> "$work/xvfb.log" &
xvfb_pid=$!
poll 100 test -s "$work/display" || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
export DISPLAY=":$(head -n1 "$work/display")"

openbox > "$work/openbox.log" 2>&1 &
wm_pid=$!
poll 100 sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"' || fail "openbox did not start"

mkdir -m 700 "$work/runtime"
(cd "$work" && XDG_RUNTIME_DIR="$work/runtime" exec "$prog") > "$work/app.log" 2>&1 &
app_pid=$!

find_named() {
  kill -0 "$app_pid" 2> /dev/null || fail "the program ended early: $(cat "$work/app.log")"
  wid=$(xdotool search --onlyvisible --name "^${1//./\\.}\$" 2> /dev/null | head -n1)
  [ -n "$wid" ]
}
wid=''
poll 150 find_named "$caption" || fail "no visible window captioned \"$caption\": $(cat "$work/app.log")"
timeout 5 xdotool windowactivate --sync "$wid" > /dev/null 2>&1 || fail "cannot activate the window"

# The caret starts in the file name box; Tab twice reaches "Performance!".
xdotool type --delay 5 "$work/games.pgn"
xdotool key Tab Tab space

poll 100 find_named "Program Error" || fail "no \"Program Error\" box: $(cat "$work/app.log")"
[ -n "$shot" ] && command -v import > /dev/null && import -window root "$shot" 2> /dev/null
timeout 5 xdotool windowactivate --sync "$wid" > /dev/null 2>&1
xdotool key Return

poll 100 sh -c "! kill -0 $app_pid 2> /dev/null" || fail "the program is still running after the box was answered"
wait "$app_pid"
rc=$?
app_pid=''
[ "$rc" -eq 0 ] || fail "exit code $rc, want 0: $(cat "$work/app.log")"
grep -q '^<HTML><HEAD><TITLE>'$'\r''$' "$work/ErrorLog.Htm" 2> /dev/null || fail "ErrorLog.Htm has no head"
grep -q '^Error DBFNTX/1021  Data width error: WHITEELO</p><BR>'$'\r''$' "$work/ErrorLog.Htm" ||
  fail "ErrorLog.Htm names no WHITEELO: $(cat "$work/ErrorLog.Htm")"
grep -q '^Called from MAIN([0-9]*)'$'\r''$' "$work/ErrorLog.Htm" || fail "ErrorLog.Htm has no chain out to MAIN"
echo "PASS: data width error shown in \"Program Error\", answered, exit code 0, logged in ErrorLog.Htm"
