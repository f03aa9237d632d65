// compare_paths FILE
// Runs the performance run on FILE twice, through the plain line-by-line
// import and through the fast path, and tells whether the two reports are
// the same bytes; exit 0 when they are, 1 when not, 2 on a run-time error.
#include <chrono>
#include <cstdio>
#include <string>

#include "app/performance_run.h"
#include "app/tournament_rating.h"
#include "platform/runtime_error.h"

namespace {

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The report, or the error text when the run raised one.
std::string report_or_error(std::string (*run)(const std::string&), const std::string& file, double* seconds) {
  auto start = std::chrono::steady_clock::now();
  std::string text;
  try {
    text = run(file);
  } catch (const RunTimeException& e) {
    text = std::string("raised ") + e.what();
  }
  *seconds = seconds_since(start);
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FILE\n", argv[0]);
    return 2;
  }
  double plain_s, fast_s;
  std::string plain = report_or_error(performance_report_plain, argv[1], &plain_s);
  std::string fast = report_or_error(performance_report, argv[1], &fast_s);
  std::size_t at = 0;
  while (at < plain.size() && at < fast.size() && plain[at] == fast[at]) ++at;
  if (plain == fast) {
    std::printf("same %zu bytes  plain %.3f s  fast %.3f s\n", plain.size(), plain_s, fast_s);
    return 0;
  }
  std::printf("differ at byte %zu (plain %zu bytes, fast %zu bytes)\n", at, plain.size(), fast.size());
  return 1;
}
