#!/usr/bin/env bash
# Starts the real program under Xvfb with a window manager, finds its window
# by the caption, checks the outer size and the fixed frame, closes it with
# Alt+F4 as a user would, and expects exit code 0.
#   window_smoke.sh PATH-TO-velmora
set -u
prog=$(realpath "$1")
caption='velmora.exe 1.08'

source "$(dirname "$0")/desktop.sh"
start_desktop xdotool xprop xwininfo
start_program "$prog"

poll 150 find_named "$caption" || fail "no visible window captioned \"$caption\"; the program said: $(cat "$work/app.log")"

# The outer size is client plus frame; the program fits it once the frame
# is known, so give it a moment.
outer() {
  local ext w h x y
  ext=$(xprop -id "$wid" _NET_FRAME_EXTENTS | sed -n 's/.*= *//p' | tr -d ' ')
  [ -n "$ext" ] || return 1
  IFS=, read -r left right top bottom <<< "$ext"
  w=$(xwininfo -id "$wid" | sed -n 's/^ *Width: *//p')
  h=$(xwininfo -id "$wid" | sed -n 's/^ *Height: *//p')
  x=$(xwininfo -id "$wid" | sed -n 's/^ *Absolute upper-left X: *//p')
  y=$(xwininfo -id "$wid" | sed -n 's/^ *Absolute upper-left Y: *//p')
  seen="$((w + left + right))x$((h + top + bottom)) at $((x - left)),$((y - top))"
  [ "$seen" = "800x600 at 90,90" ]
}
seen=''
poll 50 outer || fail "outer size and position: want 800x600 at 90,90, got ${seen:-no frame}"

actions=$(xprop -id "$wid" _NET_WM_ALLOWED_ACTIONS)
case $actions in
  *MAXIMIZE* | *RESIZE*) fail "the frame allows maximize or resize: $actions" ;;
esac
case $actions in
  *MINIMIZE*) ;;
  *) fail "the frame has no minimize: $actions" ;;
esac

timeout 5 xdotool windowactivate --sync "$wid" > /dev/null 2>&1 || fail "cannot activate the window"
xdotool key --clearmodifiers alt+F4
expect_exit_zero "Alt+F4"
echo "PASS: window \"$caption\" 800x600 at 90,90, fixed frame, closed by Alt+F4 with exit code 0"
