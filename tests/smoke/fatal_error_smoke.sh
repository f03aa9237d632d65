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

source "$(dirname "$0")/desktop.sh"
start_desktop xdotool xprop

printf '[White "Alpha"]\r\n[Black "Beta"]\r\n[Result "1-0"]\r\n[WhiteElo "100000"]\r\n[BlackElo "2200"]\r\n\r\n1. e4 1-0\r\n' \
  > "$work/games.pgn"

start_program "$prog"
poll 150 find_named "$caption" || fail "no visible window captioned \"$caption\": $(cat "$work/app.log")"
timeout 5 xdotool windowactivate --sync "$wid" > /dev/null 2>&1 || fail "cannot activate the window"

# The caret starts in the file name box; Tab twice reaches "Performance!".
xdotool type --delay 5 "$work/games.pgn"
xdotool key Tab Tab space

poll 100 find_named "Program Error" || fail "no \"Program Error\" box: $(cat "$work/app.log")"
[ -n "$shot" ] && command -v import > /dev/null && import -window root "$shot" 2> /dev/null
timeout 5 xdotool windowactivate --sync "$wid" > /dev/null 2>&1
xdotool key Return

expect_exit_zero "the box was answered"
grep -q '^<HTML><HEAD><TITLE>'$'\r''$' "$work/ErrorLog.Htm" 2> /dev/null || fail "ErrorLog.Htm has no head"
grep -q '^Error DBFNTX/1021  Data width error: WHITEELO</p><BR>'$'\r''$' "$work/ErrorLog.Htm" ||
  fail "ErrorLog.Htm names no WHITEELO: $(cat "$work/ErrorLog.Htm")"
grep -q '^Called from MAIN([0-9]*)'$'\r''$' "$work/ErrorLog.Htm" || fail "ErrorLog.Htm has no chain out to MAIN"
echo "PASS: data width error shown in \"Program Error\", answered, exit code 0, logged in ErrorLog.Htm"
