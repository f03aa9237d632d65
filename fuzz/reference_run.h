// A second account of the performance run, kept only to check the real one:
// plain, slow and sharing no code with it.  It works out the lines, the
// games, the players and, where every rating is a plain enough number, the
// exact report, list file or data-width error.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct ReferencePlayer {
  std::string name;  // the stored 25 bytes
  std::int64_t games = 0;
};

struct ReferenceRun {
  enum Outcome { REPORT, DATA_WIDTH_ERROR, EITHER };

  std::vector<std::string> lines;        // as the line reader delivers them
  std::uint64_t games = 0;               // rows of the games table, when the import ends
  std::vector<ReferencePlayer> players;  // in order of first appearance; good when the run reports
  Outcome outcome = EITHER;
  std::string error_field;  // DATA_WIDTH_ERROR: the field, or empty when more than one may be it
  std::string report;       // REPORT: the report text ...
  std::string list_file;    // ... and what temp.txt holds after the run
};

ReferenceRun reference_run(std::string_view file);
