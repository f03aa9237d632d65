#!/usr/bin/env bash
# The real program under Xvfb with HOME and XDG_CONFIG_HOME in empty folders:
# opens the file dialog and cancels it, opens it again and chooses a file in
# another folder, runs "Performance!" there, closes the window, and expects
# both folders as empty as before (fontconfig's cache aside).
#   no_settings_smoke.sh PATH-TO-velmora
set -u
prog=$(realpath "$1")
caption='velmora.exe 1.08'
title='Browse for a PGN'

source "$(dirname "$0")/desktop.sh"
start_desktop xdotool xprop

mkdir "$work/home" "$work/config" "$work/games"
printf '[White "Alpha"]\r\n[Black "Beta"]\r\n[Result "1-0"]\r\n[WhiteElo "2400"]\r\n[BlackElo "2200"]\r\n\r\n1. e4 1-0\r\n' \
  > "$work/games/club.pgn"
export HOME="$work/home" XDG_CONFIG_HOME="$work/config"
unset XDG_CACHE_HOME XDG_DATA_HOME XDG_STATE_HOME
start_program "$prog"
poll 150 find_named "$caption" || fail "no visible window captioned \"$caption\": $(cat "$work/app.log")"
main=$wid
timeout 5 xdotool windowactivate --sync "$main" > /dev/null 2>&1 || fail "cannot activate the window"

dialog_gone() { ! find_named "$title"; }
# Keys go to the window that has the focus: wait for the right one first.
main_active() { [ "$(xdotool getactivewindow 2> /dev/null)" = "$main" ]; }
dialog_active() { find_named "$title" && [ "$(xdotool getactivewindow 2> /dev/null)" = "$wid" ]; }
# The caret starts in the file name box; Tab reaches "PGN".
xdotool key Tab space
poll 100 dialog_active || fail "no dialog \"$title\": $(cat "$work/app.log")"
sleep 0.3  # the name field takes the focus once the dialog is shown
xdotool key Escape
poll 50 dialog_gone || fail "Escape left the dialog open"

# The focus is back on "PGN".
poll 50 main_active || fail "the window did not get the focus back"
xdotool key space
poll 100 dialog_active || fail "no second dialog: $(cat "$work/app.log")"
sleep 0.3
xdotool type --delay 5 "$work/games/club.pgn"
xdotool key Return
poll 50 dialog_gone || fail "the dialog did not take $work/games/club.pgn"

# A run writes temp.txt where the chosen file lies.
timeout 5 xdotool windowactivate --sync "$main" > /dev/null 2>&1
poll 50 main_active || fail "the window did not get the focus back"
xdotool key Tab space
poll 50 test -s "$work/games/temp.txt" || fail "no temp.txt beside the chosen file"
xdotool key --clearmodifiers alt+F4
expect_exit_zero "Alt+F4"

left=$(cd "$work" && find home config -mindepth 1 \
  ! -path home/.cache ! -path 'home/.cache/fontconfig' ! -path 'home/.cache/fontconfig/*')
[ -z "$left" ] || fail "the program left: $left"
echo "PASS: dialog cancelled and a file chosen; nothing written under HOME or XDG_CONFIG_HOME"
