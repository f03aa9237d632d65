#!/usr/bin/env bash
# Shared by ./run and ./test: installs the Debian packages the project needs
# (only those missing) and configures and builds one build tree.
set -euo pipefail

PACKAGES=(
  cmake g++ make pkg-config
  qt6-base-dev libgl-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev
  xvfb xauth openbox xdotool x11-utils
  fonts-liberation
)

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

install_missing() {
  local installed missing=()
  # One query for all.  It fails when dpkg knows one of them not at all, and
  # still names the others.
  installed=$(dpkg-query -W -f='${Package} ${Status}\n' "${PACKAGES[@]}" 2> /dev/null |
    sed -n 's/ install ok installed$//p' || true)
  for p in "${PACKAGES[@]}"; do
    grep -qxF "$p" <<< "$installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  as_root apt-get update -qq
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# build DIR [cmake options...]; Release unless the options name a type.
build() {
  local dir=$1; shift
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release "$@" > /dev/null
  cmake --build "$dir" -j "$(nproc)"
}

# How the sanitized build's programs report: stop at the first report of
# either sanitizer, with a stack, and leave Qt's and fontconfig's caches that
# live until exit out of the leak report.
sanitizer_environment() {
  local here
  here=$(pwd)
  export ASAN_OPTIONS=halt_on_error=1:detect_leaks=1:detect_stack_use_after_return=1
  export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
  export LSAN_OPTIONS=suppressions=$here/tests/sanitizers/lsan.supp:print_suppressions=0
}

# fuzz DIR SECONDS: the fuzz target of DIR for that long, from the seeds and
# the corpus kept in the repository; new inputs go to DIR/fuzz-corpus, a
# failing one to DIR/fuzz-artifacts.  Fails when the target does.
fuzz() {
  local dir=$1 seconds=$2 root inputs=()
  root=$(pwd)
  mkdir -p "$dir/fuzz-corpus" "$dir/fuzz-artifacts"
  for d in fuzz/seeds fuzz/corpus; do [ -d "$d" ] && inputs+=("$d"); done
  echo "Fuzzing the performance run for ${seconds} s"
  if ! "$dir/fuzz/pgn_run_fuzzer" -max_total_time="$seconds" -max_len=16384 -timeout=30 -rss_limit_mb=4096 \
      -artifact_prefix="$root/$dir/fuzz-artifacts/" -print_final_stats=1 \
      "$dir/fuzz-corpus" "${inputs[@]}" > "$dir/fuzz.log" 2>&1; then
    tail -n 60 "$dir/fuzz.log"
    echo "The fuzz run failed; the input is in $dir/fuzz-artifacts" >&2
    return 1
  fi
  grep -E '^stat::(number_of_executed_units|average_exec_per_sec|new_units_added)' "$dir/fuzz.log" || true
}
