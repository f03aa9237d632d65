# Sourced by the smoke tests: a desktop of their own (Xvfb and openbox) and
# the real program on it, all ended when the test script exits; a scratch
# folder $work, removed then.
#   start_desktop TOOL...   checks the tools, starts Xvfb and openbox
#   start_program PATH      starts the program in the scratch folder $work
#   find_named CAPTION      sets $wid to the visible window of that caption
#   poll TENTHS COMMAND...  waits for the command to succeed

work=$(mktemp -d)
xvfb_pid='' wm_pid='' app_pid='' wid=''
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

start_desktop() {
  for tool in Xvfb openbox "$@"; do
    command -v "$tool" > /dev/null || fail "$tool is not installed (scripts/setup.sh installs it)"
  done
  # A display number of Xvfb's own choosing, so parallel runs never meet.
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3> "$work/display" 2> "$work/xvfb.log" &
  xvfb_pid=$!
  poll 100 test -s "$work/display" || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
  export DISPLAY=":$(head -n1 "$work/display")"

  openbox > "$work/openbox.log" 2>&1 &
  wm_pid=$!
  poll 100 sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"' || fail "openbox did not start"
}

start_program() {
  mkdir -m 700 "$work/runtime"
  # In a sanitizer build the X11 libraries are not ours: the keyboard library
  # hands strndup a buffer without a terminating zero, and the desktop bus
  # library keeps an allocation to the end.  Later options win.
  export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}strict_string_checks=0"
  # A value in quotes (scripts/setup.sh) is taken whole, blanks and ':'
  # included.
  local supp='' option="(^|[ ,:])suppressions=('([^']*)'|\"([^\"]*)\"|([^ ,:]*))"
  [[ ${LSAN_OPTIONS:-} =~ $option ]] && supp=${BASH_REMATCH[3]}${BASH_REMATCH[4]}${BASH_REMATCH[5]}
  { [ -r "$supp" ] && cat "$supp"; echo 'leak:libdbus-1.so'; } > "$work/lsan.supp"
  case $work in
    *\'*) supp="\"$work/lsan.supp\"" ;;
    *) supp="'$work/lsan.supp'" ;;
  esac
  export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$supp"
  # The X11 platform on our Xvfb, whatever platform the caller's environment
  # names (CI containers often export QT_QPA_PLATFORM=offscreen).
  (cd "$work" && unset WAYLAND_DISPLAY && QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR="$work/runtime" exec "$1") \
    > "$work/app.log" 2>&1 &
  app_pid=$!
}

find_named() {
  kill -0 "$app_pid" 2> /dev/null || fail "the program ended early: $(cat "$work/app.log")"
  wid=$(xdotool search --onlyvisible --name "^${1//./\\.}\$" 2> /dev/null | head -n1)
  [ -n "$wid" ]
}

# Waits for the program to end and checks its exit code.
expect_exit_zero() {
  poll 100 sh -c "! kill -0 $app_pid 2> /dev/null" || fail "the program is still running after $1"
  wait "$app_pid"
  local rc=$?
  app_pid=''
  [ "$rc" -eq 0 ] || fail "exit code $rc, want 0: $(cat "$work/app.log")"
}
