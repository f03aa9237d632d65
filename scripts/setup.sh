#!/usr/bin/env bash
# Shared by ./run and ./test: the Debian packages each needs, installed when
# missing (as root or through sudo; a user who can do neither is told what
# to install and how), and the configuration and build of one Ninja build
# tree.
set -euo pipefail

# What the program needs to build and show its window: Arial and courier
# are drawn in Liberation's faces of the same metrics.
PROGRAM_PACKAGES=(
  g++ cmake ninja-build
  qt6-base-dev libgl-dev
  fonts-liberation
)

# What ./test adds: the test and benchmark libraries, clang for the fuzz
# target (its runtime is the one of the clang installed: clang_runtime), and
# a desktop of their own for the smoke tests.
TEST_PACKAGES=(
  libgtest-dev libgmock-dev libbenchmark-dev
  clang
  xvfb xauth openbox xdotool x11-utils
)

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

# Whether this user can install packages: as root, or through sudo.
can_install() { [ "$(id -u)" -eq 0 ] || command -v sudo > /dev/null; }

# how_to_install PACKAGE...: for a user who cannot, the packages and the
# command that installs them.
how_to_install() {
  {
    echo "Missing Debian packages: $*"
    echo "This user is not root and there is no sudo to install them. As root, run:"
    echo "  apt-get update && apt-get install -y --no-install-recommends $*"
  } >&2
}

# dpkg keeps a package's checksums only while the package is installed (a
# package removed but not purged keeps its file list, not those), so their
# presence settles it without starting dpkg-query; a package that ships
# none is asked about.
seems_installed() {
  local info=/var/lib/dpkg/info
  [ -e "$info/$1.md5sums" ] || compgen -G "$info/$1:*.md5sums" > /dev/null
}

# install_missing PACKAGE...
install_missing() {
  local p unsure=() missing=() installed
  for p in "$@"; do seems_installed "$p" || unsure+=("$p"); done
  [ ${#unsure[@]} -eq 0 ] && return 0
  # One query for the rest.  It fails when dpkg knows one of them not at
  # all, and still names the others.
  installed=$(dpkg-query -W -f='${Package} ${Status}\n' "${unsure[@]}" 2> /dev/null |
    sed -n 's/ install ok installed$//p' || true)
  for p in "${unsure[@]}"; do
    grep -qxF "$p" <<< "$installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  if ! can_install; then
    how_to_install "${missing[@]}"
    return 1
  fi
  echo "Installing: ${missing[*]}"
  as_root apt-get update -qq
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# libFuzzer and the sanitizer runtimes of the clang that is installed.
# Where a release ships them inside clang's own packages there is no such
# package, and nothing to add.
clang_runtime() {
  local version runtime
  version=$(clang++ -dumpversion)
  runtime=libclang-rt-${version%%.*}-dev
  seems_installed "$runtime" && return 0
  if ! apt-cache show "$runtime" > /dev/null 2>&1; then
    # Where the package lists cannot be brought up to date, libFuzzer where
    # clang looks for it settles whether anything is missing.
    if ! can_install; then
      compgen -G "$(clang++ -print-runtime-dir)/libclang_rt.fuzzer*" > /dev/null && return 0
      how_to_install "$runtime"
      return 1
    fi
    as_root apt-get update -qq
    apt-cache show "$runtime" > /dev/null 2>&1 || return 0
  fi
  install_missing "$runtime"
}

# configure DIR [cmake options...]: a Ninja tree, Release unless the options
# name a type.  A tree that another generator made is configured afresh,
# since CMake refuses to switch generators in place.
configure() {
  local dir=$1; shift
  if [ -f "$dir/CMakeCache.txt" ] && ! grep -qx 'CMAKE_GENERATOR:INTERNAL=Ninja' "$dir/CMakeCache.txt"; then
    rm -rf "${dir:?}/CMakeCache.txt" "${dir:?}/CMakeFiles"
  fi
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release "$@" > /dev/null
}

# build DIR [cmake options...]: configures and builds everything in DIR.
build() {
  configure "$@"
  cmake --build "$1" -j "$(nproc)"
}

# sanitizer_value TEXT: TEXT as a value of the sanitizers' options, which
# they split at blanks, ':' and ',' unless it is in single or double
# quotes.  Fails for a text that holds both kinds of quote.
sanitizer_value() {
  case $1 in
    *\'*\"* | *\"*\'*)
      echo "The sanitizers cannot be given a path with both kinds of quote in it: $1" >&2
      return 1
      ;;
    *\'*) printf '"%s"' "$1" ;;
    *) printf "'%s'" "$1" ;;
  esac
}

# How the sanitized build's programs report: stop at the first report of
# either sanitizer, with a stack, and leave Qt's and fontconfig's caches that
# live until exit out of the leak report.  The checkout's path may hold
# blanks and separators.
sanitizer_environment() {
  local suppressions
  suppressions=$(sanitizer_value "$(pwd)/tests/sanitizers/lsan.supp") || return 1
  export ASAN_OPTIONS=halt_on_error=1:detect_leaks=1:detect_stack_use_after_return=1
  export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
  export LSAN_OPTIONS=suppressions=$suppressions:print_suppressions=0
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
