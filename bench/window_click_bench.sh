#!/usr/bin/env bash
# The window as a user meets it: the real program under Xvfb with a window
# manager, the PGN file's name typed into oFilename, then two clicks on
# Performance!, the second on the same file with the box not edited.  For
# each click, the time from the click until the process is idle again (its
# processor time standing still for half a second); then the process's peak
# resident memory over the session, against 64 MiB and 4 times the report's
# bytes (the report is taken from temp.txt's rows, which make it up).
#   bench/window_click_bench.sh PATH-TO-velmora FILE.pgn
set -u
prog=$(realpath "$1")
pgn=$(realpath "$2")
caption='velmora.exe 1.08'

source "$(dirname "$0")/../tests/smoke/desktop.sh"
start_desktop xdotool
start_program "$prog"
poll 150 find_named "$caption" || fail "no visible window captioned \"$caption\": $(cat "$work/app.log")"
timeout 5 xdotool windowactivate --sync "$wid" > /dev/null 2>&1 || fail "cannot activate the window"

# The processor time of the program so far, in clock ticks.
ticks() {
  local stat
  read -r stat < "/proc/$app_pid/stat" || return 1
  stat=${stat##*) }
  set -- $stat
  echo $((${12} + ${13}))
}

now() { date +%s.%N; }

# Clicks Performance! (the middle of the button in the client area) and
# prints the seconds until the program is idle again.
click_until_idle() {
  local before last_change start t
  before=$(ticks)
  start=$(now)
  xdotool mousemove --window "$wid" 410 85 click 1
  last_change=$start
  while :; do
    sleep 0.01
    t=$(ticks) || fail "the program ended: $(cat "$work/app.log")"
    if [ "$t" != "$before" ]; then
      before=$t
      last_change=$(now)
    elif awk -v a="$(now)" -v b="$last_change" 'BEGIN { exit !(a - b > 0.5) }'; then
      break
    fi
  done
  awk -v a="$last_change" -v b="$start" 'BEGIN { printf "%.2f", a - b }'
}

xdotool type --delay 2 "$pgn"
sleep 0.5
first=$(click_until_idle)
second=$(click_until_idle)
peak_kib=$(awk '/^VmHWM:/ { print $2 }' "/proc/$app_pid/status")
# The four lists of the report are the rows of temp.txt and their titles.
report=$(($(stat -c %s "$work/temp.txt") * 4))
awk -v f="$first" -v s="$second" -v p="$peak_kib" -v r="$report" -v name="$(basename "$pgn")" 'BEGIN {
  printf "%s: first click %s s, second click %s s, peak %.0f MiB, bound %.0f MiB (report about %.0f MB)\n",
         name, f, s, p / 1024, 64 + 4 * r / 1048576, r / 1e6 }'
