// performance_bench FILE [REPORT]
// Runs the performance run on FILE in the current directory (temp.txt lands
// there) and prints one line: wall time, MB/s, games, players, report size
// and the peak resident memory of the process.  With REPORT it also writes
// the report text to that path.
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>

#include "bench/counted_run.h"
#include "platform/runtime_error.h"

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: %s FILE [REPORT]\n", argv[0]);
    return 2;
  }
  const std::string file = argv[1];
  struct stat st {};
  double megabytes = ::stat(file.c_str(), &st) == 0 ? st.st_size / 1e6 : 0;

  std::string report;
  RunCounts counts;
  auto start = std::chrono::steady_clock::now();
  try {
    const ImportOptions options;  // performance_report's
    report = counted_report(file, &options, &counts);
  } catch (const RunTimeException& e) {
    std::printf("%s\n", e.what());
    return 1;
  }
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

  struct rusage usage {};
  ::getrusage(RUSAGE_SELF, &usage);  // ru_maxrss in KiB
  std::printf("time %.3f s  %.1f MB/s  games %lu  players %lu  report %zu bytes  peak RSS %.1f MiB\n", seconds,
              seconds > 0 ? megabytes / seconds : 0.0, counts.games, counts.players, report.size(),
              usage.ru_maxrss / 1024.0);
  if (argc == 3) {
    std::ofstream out(argv[2], std::ios::binary);
    out.write(report.data(), static_cast<std::streamsize>(report.size()));
    if (!out) {
      std::fprintf(stderr, "cannot write %s\n", argv[2]);
      return 2;
    }
  }
  return 0;
}
