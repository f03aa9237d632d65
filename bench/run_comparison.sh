#!/usr/bin/env bash
# bench/run_comparison.sh [BUILD_DIR]
# The performance figures of the README, measured side by side in one run:
# generates files of 70, 350 and 700 MB under the temporary folder (kept for
# the next run), warms the page cache, and times `wc -l`, Debian's
# pgn-extract and the performance run on each; checks that the fast path's
# report is the plain path's on the smaller file; times the games table's
# growth on a file with a long annotated game in front and on more than
# 2^24 short games; times players whose names collide under a hash that a
# file could steer against players with ordinary names; times a million
# games among hundreds of thousands of players against `wc -l`; times the
# report's write into oEditor on the offscreen platform.  Prints Markdown
# tables.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${1:-build-perf}
RUNS=${RUNS:-5}
TMP=${TMPDIR:-/tmp}

source scripts/setup.sh
configure "$BUILD"
cmake --build "$BUILD" -j "$(nproc)" --target performance_bench generate_pgn compare_paths editor_write_bench > /dev/null

PGN_EXTRACT=$(command -v pgn-extract || true)
[ -z "$PGN_EXTRACT" ] && [ -x /usr/games/pgn-extract ] && PGN_EXTRACT=/usr/games/pgn-extract
if [ -z "$PGN_EXTRACT" ]; then
  install_missing pgn-extract > /dev/null
  PGN_EXTRACT=/usr/games/pgn-extract
fi

SMALL=$TMP/velmora-bench-100k.pgn
MIDDLE=$TMP/velmora-bench-500k.pgn
LARGE=$TMP/velmora-bench-1m.pgn
[ -s "$SMALL" ] || "$BUILD/bench/generate_pgn" "$SMALL" 100000 20000 lf
[ -s "$MIDDLE" ] || "$BUILD/bench/generate_pgn" "$MIDDLE" 500000 20000 lf
[ -s "$LARGE" ] || "$BUILD/bench/generate_pgn" "$LARGE" 1000000 20000 lf

WORK=$(mktemp -d)  # temp.txt lands here
trap 'rm -rf "$WORK"' EXIT

calc() { awk "BEGIN { printf \"%.6f\", $1 }"; }
seconds_of() {  # the wall time of one run of the command
  local start end
  start=$(date +%s.%N)
  "$@" > /dev/null 2>&1
  end=$(date +%s.%N)
  calc "$end - $start"
}
smaller() { if [ -z "$1" ] || [ "$(calc "$2 < $1")" != "0.000000" ]; then echo "$2"; else echo "$1"; fi; }
# in_turns FILE: wc -l and the run on FILE take turns, so that both meet the
# same load; the best of RUNS turns counts.  Sets wc_s, run_s (the process)
# and inner_s (the run in process), and line, the run's last line.
in_turns() {
  local i
  wc_s="" run_s="" inner_s=""
  for ((i = 0; i < RUNS; i++)); do
    wc_s=$(smaller "$wc_s" "$(seconds_of wc -l "$1")")
    run_s=$(smaller "$run_s" "$(cd "$WORK" && seconds_of "$OLDPWD/$BUILD/bench/performance_bench" "$1")")
    line=$(cd "$WORK" && "$OLDPWD/$BUILD/bench/performance_bench" "$1")
    inner_s=$(smaller "$inner_s" "$(echo "$line" | awk '{print $2}')")
  done
}

echo "| file | size | games | wc -l | pgn-extract -s -7 | run (process) | run (in process) | process / wc -l | pgn-extract / process | peak RSS | RSS bound |"
echo "|---|---|---|---|---|---|---|---|---|---|---|"
for file in "$SMALL" "$MIDDLE" "$LARGE"; do
  cat "$file" > /dev/null  # the page cache warm
  size_mb=$(calc "$(stat -c %s "$file") / 1000000")
  in_turns "$file"
  wc_s=$(printf '%.3f' "$wc_s") run_s=$(printf '%.3f' "$run_s") inner_s=$(printf '%.3f' "$inner_s")
  games=$(echo "$line" | awk '{print $7}')
  rss=$(echo "$line" | sed 's/.*peak RSS \([0-9.]*\) MiB.*/\1/')
  bound=$(calc "64 + 100 * $games / 1048576")
  pe_s=$(printf '%.3f' "$(seconds_of "$PGN_EXTRACT" -s -7 "$file" -o /dev/null)")
  printf '| %s | %.0f MB | %s | %s s | %s s | %s s | %s s | %.2f | %.1f | %s MiB | %.0f MiB |\n' \
    "$(basename "$file")" "$size_mb" "$games" "$wc_s" "$pe_s" "$run_s" "$inner_s" \
    "$(calc "$run_s / $wc_s")" "$(calc "$pe_s / $run_s")" "$rss" "$bound"
done

# The games table's growth: time stays linear in the file whatever its first
# chunk holds.  The same games with a game of 2 MB of annotated moves in
# front (the first chunk then holds one row), and more than 2^24 short games.
PLAIN540=$TMP/velmora-bench-540k.pgn
ANNOTATED=$TMP/velmora-bench-540k-annotated.pgn
SHORT=$TMP/velmora-bench-17m-short.pgn
[ -s "$PLAIN540" ] || "$BUILD/bench/generate_pgn" "$PLAIN540" 540000 20000 lf
[ -s "$ANNOTATED" ] || "$BUILD/bench/generate_pgn" "$ANNOTATED" 540000 20000 lf 1 annotated
[ -s "$SHORT" ] || "$BUILD/bench/generate_pgn" "$SHORT" 17000000 20000 lf 1 short
echo
# The short games are held to the README's bound on memory, printed beside
# their peak.
echo "| file | size | games | run (in process) | against the plain file | peak RSS | RSS bound |"
echo "|---|---|---|---|---|---|---|"
plain540_s=""
for file in "$PLAIN540" "$ANNOTATED" "$SHORT"; do
  cat "$file" > /dev/null
  inner_s=""
  for ((i = 0; i < RUNS; i++)); do
    line=$(cd "$WORK" && "$OLDPWD/$BUILD/bench/performance_bench" "$file")
    inner_s=$(smaller "$inner_s" "$(echo "$line" | awk '{print $2}')")
  done
  [ "$file" = "$PLAIN540" ] && plain540_s=$inner_s
  ratio=-; [ "$file" = "$ANNOTATED" ] && ratio=$(printf '%.2f' "$(calc "$inner_s / $plain540_s")")
  games=$(echo "$line" | awk '{print $7}')
  bound=-; [ "$file" = "$SHORT" ] && bound="$(printf '%.0f' "$(calc "64 + 100 * $games / 1048576")") MiB"
  printf '| %s | %.0f MB | %s | %.3f s | %s | %s MiB | %s |\n' "$(basename "$file")" \
    "$(calc "$(stat -c %s "$file") / 1000000")" "$games" "$inner_s" "$ratio" \
    "$(echo "$line" | sed 's/.*peak RSS \([0-9.]*\) MiB.*/\1/')" "$bound"
done

# Names built to collide under the unkeyed hash that once spread the
# players (bench/pgn_generator.h): under the keyed hash the same games
# among them take about as long as among ordinary names.  The two files
# take turns, best of RUNS each.
ORDINARY80K=$TMP/velmora-bench-80k-players.pgn
COLLIDING80K=$TMP/velmora-bench-80k-colliding.pgn
[ -s "$ORDINARY80K" ] || "$BUILD/bench/generate_pgn" "$ORDINARY80K" 200000 80000 lf 1 short
[ -s "$COLLIDING80K" ] || "$BUILD/bench/generate_pgn" "$COLLIDING80K" 200000 80000 lf 1 colliding
cat "$ORDINARY80K" "$COLLIDING80K" > /dev/null
ordinary_s="" colliding_s=""
for ((i = 0; i < RUNS; i++)); do
  ordinary_line=$(cd "$WORK" && "$OLDPWD/$BUILD/bench/performance_bench" "$ORDINARY80K")
  ordinary_s=$(smaller "$ordinary_s" "$(echo "$ordinary_line" | awk '{print $2}')")
  colliding_line=$(cd "$WORK" && "$OLDPWD/$BUILD/bench/performance_bench" "$COLLIDING80K")
  colliding_s=$(smaller "$colliding_s" "$(echo "$colliding_line" | awk '{print $2}')")
done
echo
echo "| names | size | games | players | run (in process) | against ordinary names |"
echo "|---|---|---|---|---|---|"
printf '| ordinary | %.0f MB | %s | %s | %.3f s | - |\n' "$(calc "$(stat -c %s "$ORDINARY80K") / 1000000")" \
  "$(echo "$ordinary_line" | awk '{print $7}')" "$(echo "$ordinary_line" | awk '{print $9}')" "$ordinary_s"
printf '| colliding | %.0f MB | %s | %s | %.3f s | %.2f |\n' "$(calc "$(stat -c %s "$COLLIDING80K") / 1000000")" \
  "$(echo "$colliding_line" | awk '{print $7}')" "$(echo "$colliding_line" | awk '{print $9}')" "$colliding_s" \
  "$(calc "$colliding_s / $ordinary_s")"

# A whole database: a million games among some 300,000 and 800,000
# players, where the steps after the import and the window's write take
# most of the time.
PLAYERS300K=$TMP/velmora-bench-1m-300k-players.pgn
PLAYERS1M=$TMP/velmora-bench-1m-1m-players.pgn
[ -s "$PLAYERS300K" ] || "$BUILD/bench/generate_pgn" "$PLAYERS300K" 1000000 300000 lf 7
[ -s "$PLAYERS1M" ] || "$BUILD/bench/generate_pgn" "$PLAYERS1M" 1000000 1000000 lf 7
echo
echo "| file | size | games | players | report | wc -l | run (process) | run (in process) | process / wc -l | peak RSS |"
echo "|---|---|---|---|---|---|---|---|---|---|"
for file in "$PLAYERS300K" "$PLAYERS1M"; do
  cat "$file" > /dev/null
  in_turns "$file"
  printf '| %s | %.0f MB | %s | %s | %.0f MB | %.3f s | %.3f s | %.3f s | %.2f | %s MiB |\n' "$(basename "$file")" \
    "$(calc "$(stat -c %s "$file") / 1000000")" "$(echo "$line" | awk '{print $7}')" \
    "$(echo "$line" | awk '{print $9}')" "$(calc "$(echo "$line" | awk '{print $11}') / 1000000")" \
    "$wc_s" "$run_s" "$inner_s" "$(calc "$run_s / $wc_s")" "$(echo "$line" | sed 's/.*peak RSS \([0-9.]*\) MiB.*/\1/')"
done

# The first run in a folder creates temp.txt and lets it grow; a second run
# in the same folder writes over the last run's list.  Best of RUNS each, a
# fresh folder for every first run.
first_s="" second_s=""
for ((i = 0; i < RUNS; i++)); do
  fresh=$(mktemp -d -p "$WORK")
  line=$(cd "$fresh" && "$OLDPWD/$BUILD/bench/performance_bench" "$PLAYERS1M")
  first_s=$(smaller "$first_s" "$(echo "$line" | awk '{print $2}')")
  line=$(cd "$fresh" && "$OLDPWD/$BUILD/bench/performance_bench" "$PLAYERS1M")
  second_s=$(smaller "$second_s" "$(echo "$line" | awk '{print $2}')")
  rm -rf "$fresh"
done
echo
echo "$(basename "$PLAYERS1M") in process: first run in a folder $(printf '%.3f' "$first_s") s, second run there $(printf '%.3f' "$second_s") s"

echo
echo "Fast path against the plain path on $(basename "$SMALL"): $(cd "$WORK" && "$OLDPWD/$BUILD/bench/compare_paths" "$SMALL")"
echo "Fast path against the plain path on $(basename "$PLAYERS300K"): $(cd "$WORK" && "$OLDPWD/$BUILD/bench/compare_paths" "$PLAYERS300K")"
for file in "$LARGE" "$PLAYERS300K" "$PLAYERS1M"; do
  echo "Report into oEditor (offscreen), $(basename "$file"): $(cd "$WORK" && "$OLDPWD/$BUILD/bench/editor_write_bench" "$file" 2> /dev/null | tr '\n' ';')"
done
echo "Machine: $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg)"
