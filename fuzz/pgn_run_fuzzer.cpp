// Feeds arbitrary bytes as a PGN file through the whole performance run and
// aborts on the first input for which something that must hold does not.
// Each input runs in a scratch folder of its own, where in.pgn and temp.txt
// go; between inputs the current directory is libFuzzer's again, since it
// names its corpus folders relative to it.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "fuzz/run_checks.h"

namespace {

std::string scratch;
std::string home;

void remove_scratch() {
  std::error_code ec;
  std::filesystem::remove_all(scratch, ec);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::string pattern = (std::filesystem::temp_directory_path() / "velmora-fuzz-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) {
    std::perror("scratch folder");
    std::abort();
  }
  scratch = pattern;
  home = std::filesystem::current_path().string();
  std::atexit(remove_scratch);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (::chdir(scratch.c_str()) != 0) std::abort();
  std::string failure = check_run(std::string_view(reinterpret_cast<const char*>(data), size));
  if (::chdir(home.c_str()) != 0) std::abort();
  if (!failure.empty()) {
    std::fprintf(stderr, "velmora fuzz check failed: %s\n", failure.c_str());
    std::abort();
  }
  return 0;
}
