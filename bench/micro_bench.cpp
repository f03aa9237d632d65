// Micro-benchmarks of the line reader, the tag scan, the two imports and the
// two passes over the games, on a generated file of 20,000 games.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <unistd.h>

#include "app/line_reader.h"
#include "app/parallel_import.h"
#include "app/performance_run.h"
#include "app/pgn_import.h"
#include "app/player_ratings.h"
#include "app/tag_scan.h"
#include "app/work_areas.h"
#include "bench/pgn_generator.h"
#include "platform/file_access.h"

namespace {

// The sample file, LF or CR LF, written once under the temporary folder and
// removed when the program ends.
class Sample {
 public:
  explicit Sample(bool crlf) {
    const char* dir = std::getenv("TMPDIR");
    // The process id in the name keeps two runs at once from writing the same file.
    path_ = std::string(dir ? dir : "/tmp") + "/velmora-micro-" + std::to_string(::getpid()) +
            (crlf ? "-crlf.pgn" : "-lf.pgn");
    PgnShape shape;
    shape.games = 20000;
    shape.players = 2000;
    shape.crlf = crlf;
    text_ = generated_pgn(shape);
    std::FILE* f = std::fopen(path_.c_str(), "wb");
    if (f) {
      std::fwrite(text_.data(), 1, text_.size(), f);
      std::fclose(f);
    }
  }
  // For the two static samples this runs at program exit, so the files last for every benchmark.
  ~Sample() { std::remove(path_.c_str()); }
  const std::string& path() const { return path_; }
  const std::string& text() const { return text_; }

 private:
  std::string path_, text_;
};

const Sample& sample(bool crlf) {
  // Function-local statics build each sample on first use only. After that, a benchmark's timed
  // loop only reads the file that is already written.
  static const Sample lf(false), cr_lf(true);
  return crlf ? cr_lf : lf;
}

void BM_LineReader(benchmark::State& state) {
  // Argument 0 selects the CR LF sample, and any other value the LF one.
  const Sample& s = sample(state.range(0) != 0);
  for (auto _ : state) {
    int handle = FOPEN(s.path());
    LineReader reader(handle);
    std::size_t lines = 0;
    for (std::string_view line; reader.next(line);) ++lines;
    FCLOSE(handle);
    benchmark::DoNotOptimize(lines);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(s.text().size()));
}
BENCHMARK(BM_LineReader)->ArgName("crlf")->Arg(0)->Arg(1);

void BM_FGETLINE(benchmark::State& state) {
  const Sample& s = sample(false);
  std::string line;
  for (auto _ : state) {
    int handle = FOPEN(s.path());
    LineReader reader(handle);
    std::size_t bytes = 0;
    while (FGETLINE(reader, line) == 0) bytes += line.size();
    FCLOSE(handle);
    benchmark::DoNotOptimize(bytes);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(s.text().size()));
}
BENCHMARK(BM_FGETLINE);

void BM_TagCandidates(benchmark::State& state) {
  const std::string& text = sample(false).text();
  for (auto _ : state) {
    unsigned tags = 0;
    const char* end = text.data() + text.size();
    // Each search resumes one byte past the last candidate, so the same position is never found
    // twice. The loop ends when the scan returns end, and only the candidates that tag_at accepts
    // are counted.
    for (const char* p = next_tag_candidate(text.data(), end); p != end; p = next_tag_candidate(p + 1, end))
      tags += tag_at(p, end) != 0;
    benchmark::DoNotOptimize(tags);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_TagCandidates);

void BM_ImportPlain(benchmark::State& state) {
  const Sample& s = sample(state.range(0) != 0);
  for (auto _ : state) {
    // The guard's scope is one iteration, so each import's tables are released before the next
    // import. Without it, db_create would find the games table already present and return false.
    ReleaseTablesOnExit release;
    import_pgn_plain(s.path());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(s.text().size()));
}
BENCHMARK(BM_ImportPlain)->ArgName("crlf")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Threads 0: every core.
void BM_ImportFast(benchmark::State& state) {
  const Sample& s = sample(false);
  ImportOptions options;
  // The benchmark is run with 1 thread and with 0, which means every core.
  options.threads = static_cast<unsigned>(state.range(0));
  for (auto _ : state) {
    ReleaseTablesOnExit release;
    import_pgn_fast(s.path(), options);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(s.text().size()));
}
// Real time is measured because the import's work spreads over threads that the main thread's CPU
// time would miss.
BENCHMARK(BM_ImportFast)->ArgName("threads")->Arg(1)->Arg(0)->UseRealTime()->Unit(benchmark::kMillisecond);

// The pass over the games alone, the games table imported outside the timing.
void aggregate_bench(benchmark::State& state, void (*aggregate)()) {
  const Sample& s = sample(false);
  for (auto _ : state) {
    // The import happens outside the timing, so only the aggregation is measured. Releasing the
    // tables in their own block is also untimed, and it clears them for the next iteration's
    // import.
    state.PauseTiming();
    import_pgn_fast(s.path());
    state.ResumeTiming();
    aggregate();
    state.PauseTiming();
    { ReleaseTablesOnExit release; }
    state.ResumeTiming();
  }
  // 20,000 is the number of games in each sample, so the items are games per second.
  state.SetItemsProcessed(state.iterations() * 20000);
}

void BM_AggregatePlain(benchmark::State& state) {
  // The lambda lets aggregate_players_plain be passed through the plain function pointer that
  // aggregate_bench takes.
  aggregate_bench(state, [] { aggregate_players_plain(); });
}
BENCHMARK(BM_AggregatePlain)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_AggregateAllCores(benchmark::State& state) {
  aggregate_bench(state, [] { aggregate_players(); });
}
BENCHMARK(BM_AggregateAllCores)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
