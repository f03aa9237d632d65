#!/usr/bin/env bash
# Starts the real program under Xvfb with a window manager, finds its window
# by the caption, checks the outer size and the fixed frame, closes it with
# Alt+F4 as a user would, and expects exit code 0.
#   window_smoke.sh PATH-TO-velmora
set -u
prog=$(realpath "$1")
caption='velmora.exe 1.08'

for tool in Xvfb openbox xdotool xprop xwininfo; do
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

# A display number of Xvfb's own choosing, so parallel runs never meet.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3> "$work/display" 2> "$work/xvfb.log" &
xvfb_pid=$!
poll 100 test -s "$work/display" || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
export DISPLAY=":$(head -n1 "$work/display")"

openbox > "$work/openbox.log" 2>&1 &
wm_pid=$!
poll 100 sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"' || fail "openbox did not start"

mkdir -m 700 "$work/runtime"
# In a sanitizer build the X11 libraries are not ours: the keyboard library
# hands strndup a buffer without a terminating zero, and the desktop bus
# library keeps an allocation to the end.  Later options win.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}strict_string_checks=0"
supp=$(sed -n 's/.*suppressions=\([^:]*\).*/\1/p' <<< "${LSAN_OPTIONS:-}")
{ [ -r "$supp" ] && cat "$supp"; echo 'leak:libdbus-1.so'; } > "$work/lsan.supp"
export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$work/lsan.supp"
(cd "$work" && XDG_RUNTIME_DIR="$work/runtime" exec "$prog") > "$work/app.log" 2>&1 &
app_pid=$!

find_window() {
  kill -0 "$app_pid" 2> /dev/null || fail "the program ended early: $(cat "$work/app.log")"
  wid=$(xdotool search --onlyvisible --name "^${caption//./\\.}\$" 2> /dev/null | head -n1)
  [ -n "$wid" ]
}
poll 150 find_window || fail "no visible window captioned \"$caption\"; the program said: $(cat "$work/app.log")"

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
poll 100 sh -c "! kill -0 $app_pid 2> /dev/null" || fail "the program is still running after Alt+F4"
wait "$app_pid"
rc=$?
app_pid=''
[ "$rc" -eq 0 ] || fail "exit code $rc, want 0: $(cat "$work/app.log")"
echo "PASS: window \"$caption\" 800x600 at 90,90, fixed frame, closed by Alt+F4 with exit code 0"
