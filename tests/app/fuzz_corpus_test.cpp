// Replays the fuzzer's seeds and the corpus of inputs it found, through the
// same checks the fuzzer makes, in every build.
#include <gtest/gtest.h>

#include <filesystem>

#include "fuzz/run_checks.h"
#include "support/test_support.h"

TEST(FuzzCorpus, EveryInputKeepsWhatMustHold) {
  int inputs = 0;
  for (const char* folder : {"seeds", "corpus"}) {
    std::filesystem::path dir = std::filesystem::path(FUZZ_DIR) / folder;
    if (!std::filesystem::is_directory(dir)) continue;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
      if (!entry.is_regular_file()) continue;
      std::string bytes = read_file(entry.path().string());
      ScratchDir scratch;
      EXPECT_EQ(check_run(bytes), "") << entry.path();
      ++inputs;
    }
  }
  EXPECT_GT(inputs, 10);
}
