#!/usr/bin/env bash
# ./run builds in its checkout and starts the program in the folder that it
# was started from.  A copy of the script runs in a scratch checkout whose
# setup, Ninja and program are stand-ins that tell where they ran; its
# folders' names hold blanks.
#   run_folder_smoke.sh PATH-TO-run
set -u
run=$(realpath "$1")

source "$(dirname "$0")/desktop.sh"

checkout="$work/the checkout"
user="$work/my tournaments"
mkdir -p "$checkout/scripts" "$checkout/build-run" "$work/bin" "$user"
cp "$run" "$checkout/run"
cat > "$checkout/scripts/setup.sh" << 'SETUP'
PROGRAM_PACKAGES=()
install_missing() { :; }
configure() { :; }
SETUP
: > "$checkout/build-run/build.ninja"
printf '#!/bin/sh\necho "$PWD $*" > "$SEEN/ninja"\n' > "$work/bin/ninja"
printf '#!/bin/sh\necho "$PWD" > "$SEEN/program"\n' > "$checkout/build-run/velmora"
chmod +x "$checkout/run" "$work/bin/ninja" "$checkout/build-run/velmora"

# expect FOLDER COMMAND WANT: COMMAND started in FOLDER builds in the
# checkout and runs the program in WANT.
expect() {
  rm -f "$work/ninja" "$work/program"
  (cd "$1" && PATH="$work/bin:$PATH" SEEN=$work DISPLAY=:99 "$2" > "$work/run.log" 2>&1) ||
    fail "$2 in $1 failed: $(cat "$work/run.log")"
  [ "$(cat "$work/ninja" 2> /dev/null)" = "$checkout -C build-run velmora" ] ||
    fail "$2 in $1 built in: $(cat "$work/ninja" 2> /dev/null)"
  [ "$(cat "$work/program" 2> /dev/null)" = "$3" ] ||
    fail "$2 in $1 ran the program in: $(cat "$work/program" 2> /dev/null), want $3"
}
expect "$user" "$checkout/run" "$user"
expect "$work" "./the checkout/run" "$work"
expect "$checkout" ./run "$checkout"
echo "PASS: ./run builds in its checkout and runs the program where it was started"
