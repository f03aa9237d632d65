// The checks that every fuzz input goes through: the report's shape, the
// list file, both paths and the reference agreeing, nothing left open.
#include "fuzz/run_checks.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <thread>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "app/line_reader.h"
#include "app/list_file.h"
#include "app/tournament_rating.h"
#include "bench/counted_run.h"
#include "fuzz/reference_run.h"
#include "platform/file_access.h"
#include "platform/runtime_error.h"

#include "app/performance_run.h"

namespace {

// The input's name, relative to the current directory.
const char kInput[] = "in.pgn";

// A missing file reads as the empty text, because the failed stream gives no bytes.
std::string slurp(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// text is kept whole so rows can be compared byte for byte across the lists and with the
// reference.
struct Listed {
  std::string text;  // the 51 bytes
  std::string name;
  std::int64_t elo, perf, diff, games;
};

// A value right-aligned in 5 columns: blanks, an optional minus sign, digits
// without a leading zero.
bool number_at(std::string_view row, std::size_t at, std::int64_t* value) {
  // For example, "   -7" gives -7; "  007", "    -", "   -0" and "  1 2" are refused; "    0" is
  // accepted.
  std::string_view f = row.substr(at, 5);
  std::size_t i = f.find_first_not_of(' ');
  if (i == std::string_view::npos) return false;
  bool negative = f[i] == '-';
  if (negative) ++i;
  // A leading zero is allowed only in the last column, so a lone 0 passes and 007 does not.
  if (i == f.size() || (f[i] == '0' && i + 1 < f.size())) return false;
  std::int64_t v = 0;
  for (; i < f.size(); ++i) {
    if (f[i] < '0' || f[i] > '9') return false;
    v = v * 10 + (f[i] - '0');
  }
  if (negative && v == 0) return false;
  *value = negative ? -v : v;
  return true;
}

bool parse_row(std::string_view row, Listed* out) {
  // The blanks sit at 0 and 26 around the 25-byte name, then after each 5-column number at 32, 38,
  // 44 and 50.
  if (row.size() != 51) return false;
  for (std::size_t blank : {0, 26, 32, 38, 44, 50})
    if (row[blank] != ' ') return false;
  out->text = std::string(row);
  out->name = std::string(row.substr(1, 25));
  return number_at(row, 27, &out->elo) && number_at(row, 33, &out->perf) && number_at(row, 39, &out->diff) &&
         number_at(row, 45, &out->games);
}

// Consumes `literal` from the front of `text` only when `text` starts with it, and leaves `text`
// as it was otherwise.
bool take(std::string_view& text, std::string_view literal) {
  if (text.substr(0, literal.size()) != literal) return false;
  text.remove_prefix(literal.size());
  return true;
}

// Cuts the report into its four lists; the empty text when all is in shape,
// else what is not.
std::string parse_report(std::string_view report, std::vector<Listed> lists[4]) {
  const char* titles[] = {"Elenco in ORDINE ALFABETICO", "Elenco in ORDINE DI ELO", "Elenco in ORDINE DI PERFORMANCE",
                          "Elenco in ORDINE DI INCREMENTO/DECREMENTO"};
  const std::string header = " Giocatore                  Elo   Perf    Diff  Partite";
  const std::string rule(55, '-');
  for (int i = 0; i < 4; ++i) {
    if (!take(report, titles[i]) || !take(report, "\r\n\r\n") || !take(report, header) || !take(report, "\r\n") ||
        !take(report, rule))
      return "list " + std::to_string(i + 1) + ": title, header or rule out of shape";
    // A row starts with CR LF and a blank that is the row's own first byte, so only two bytes are
    // dropped before the 51 are read; the closing rule's "\r\n-" ends the loop.
    while (report.substr(0, 3) == "\r\n ") {
      report.remove_prefix(2);
      Listed row;
      if (report.size() < 51 || !parse_row(report.substr(0, 51), &row))
        return "list " + std::to_string(i + 1) + ": a row out of shape";
      lists[i].push_back(row);
      report.remove_prefix(51);
    }
    if (!take(report, "\r\n") || !take(report, rule) || !take(report, "\r\n\r\n\r\n\r\n"))
      return "list " + std::to_string(i + 1) + ": closing rule out of shape";
  }
  return report.empty() ? "" : "bytes after the fourth list";
}

std::string lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return s;
}

std::int64_t list_key(const Listed& r, int list) { return list == 1 ? r.elo : list == 2 ? r.perf : r.diff; }

// The shape of a report of n players, and the lists against the reference.
std::string check_report(const std::string& report, const std::string& list_file, const RunCounts& counts,
                         const ReferenceRun& ref) {
  const std::size_t n = counts.players;
  // The titles take 122 bytes, and each list's line ends, 55-byte header and two 55-byte rules
  // take 181, so 122 + 4 * 181 = 846. Each player adds a 51-byte row and its CR LF to each of the
  // 4 lists: 4 * 53 = 212.
  if (report.size() != 846 + 212 * n) return "report of " + std::to_string(report.size()) + " bytes for n=" + std::to_string(n);
  // n rows of CR LF plus 51 bytes, then the one closing 0x1A.
  if (list_file.size() != 53 * n + 1) return "temp.txt of " + std::to_string(list_file.size()) + " bytes";
  std::vector<Listed> lists[4];
  std::string shape = parse_report(report, lists);
  if (!shape.empty()) return shape;
  for (int i = 0; i < 4; ++i)
    if (lists[i].size() != n) return "list " + std::to_string(i + 1) + " does not hold n rows";

  std::string rows;
  for (const Listed& r : lists[3]) rows += "\r\n" + r.text;
  if (list_file != rows + "\x1A") return "temp.txt is not the fourth list";

  // Every player once in every list, with the same row.
  std::set<std::string> keys;
  std::int64_t games = 0;
  for (std::size_t k = 0; k < n; ++k) {
    const Listed& r = lists[0][k];
    // Strictly rising names rule out a name listed twice; the lower-case key check then rules out
    // two names that differ only in case.
    if (k > 0 && std::memcmp(lists[0][k - 1].name.data(), r.name.data(), 25) >= 0) return "list 1 out of order";
    if (!keys.insert(lower(r.name)).second) return "one player in two rows";
    if (r.games < 1 || r.diff != r.perf - r.elo) return "Games or Diff wrong in a row";
    games += r.games;
  }
  // Each game credits two rows, even when one name plays both sides, so Games sum to twice the
  // games.
  if (static_cast<std::uint64_t>(games) != 2 * counts.games) return "Games do not add up to twice the games";
  std::vector<std::string> first;
  for (const Listed& r : lists[0]) first.push_back(r.text);
  // Lists 2 to 4 must hold the same rows as list 1, compared as sorted collections of row texts.
  for (int i = 1; i < 4; ++i) {
    std::vector<std::string> other;
    for (const Listed& r : lists[i]) other.push_back(r.text);
    std::sort(other.begin(), other.end());
    std::vector<std::string> sorted_first = first;
    std::sort(sorted_first.begin(), sorted_first.end());
    if (other != sorted_first) return "list " + std::to_string(i + 1) + " does not hold each player once";
  }

  // Against the reference: the games, the players, and each ranking as a
  // stable sort of the order of first appearance.
  if (counts.games != ref.games) return "games differ from the reference";
  if (ref.players.size() != n) return "players differ from the reference";
  std::vector<Listed> appearance;
  for (const ReferencePlayer& p : ref.players) {
    // Reference names are the stored 25 bytes, so an exact match finds the row.
    auto it = std::find_if(lists[0].begin(), lists[0].end(), [&](const Listed& r) { return r.name == p.name; });
    if (it == lists[0].end()) return "a reference player is not listed";
    if (it->games != p.games) return "a player's Games differ from the reference";
    appearance.push_back(*it);
  }
  // Each ranking must equal a stable descending sort, by Elo, Perf or Diff, of the rows in order
  // of first appearance.
  for (int i = 1; i < 4; ++i) {
    std::vector<Listed> expected = appearance;
    std::stable_sort(expected.begin(), expected.end(),
                     [i](const Listed& a, const Listed& b) { return list_key(a, i) > list_key(b, i); });
    for (std::size_t k = 0; k < n; ++k)
      if (expected[k].text != lists[i][k].text) return "list " + std::to_string(i + 1) + " out of order";
  }
  // An EITHER reference only needs the checks above; a definite outcome is compared further.
  if (ref.outcome == ReferenceRun::DATA_WIDTH_ERROR) return "a report where the reference ends in " + ref.error_field;
  if (ref.outcome == ReferenceRun::REPORT && (report != ref.report || list_file != ref.list_file))
    return "report or temp.txt differ from the reference";
  return "";
}

std::string check_error(const RunTimeError& e, const ReferenceRun& ref) {
  static const std::set<std::string> fields = {"WHITEELO", "BLACKELO", "GAMES", "SUM", "PERF", "DIFF"};
  // Each part of the error must match the data-width error exactly, and the operation must name
  // one of the fields that can overflow.
  if (e.subsystem != "DBFNTX" || e.sub_code != 1021 || e.gen_code != EG_DATAWIDTH ||
      e.description != "Data width error" || !fields.count(e.operation) || !e.file_name.empty() || e.os_code != 0)
    return "an error other than the data-width error: " + error_text(e);
  if (error_text(e) != "Error DBFNTX/1021  Data width error: " + e.operation) return "error text: " + error_text(e);
  if (ref.outcome == ReferenceRun::REPORT) return "the data-width error where the reference reports: " + e.operation;
  // An empty error_field accepts any of the fields, because more than one may be the first.
  if (!ref.error_field.empty() && ref.error_field != e.operation)
    return "data-width error of " + e.operation + ", the reference's is of " + ref.error_field;
  return "";
}

// The line reader with a small buffer, so that line ends fall across reads.
std::string check_lines(std::string_view bytes, const ReferenceRun& ref) {
  int handle = FOPEN(kInput);
  if (handle < 0) return "cannot open the input";
  // Buffers run from 16 to 76 bytes, chosen by the input's length: a 100-byte input is read 55
  // bytes at a time.
  LineReader reader(handle, 16 + bytes.size() % 61);
  std::size_t k = 0;
  std::string failure;
  // Stops at the first line that differs, or at one line past the reference's count.
  for (std::string_view line; failure.empty() && reader.next(line); ++k)
    if (k >= ref.lines.size() || line != ref.lines[k]) failure = "line " + std::to_string(k + 1) + " differs";
  FCLOSE(handle);
  if (failure.empty() && k != ref.lines.size()) failure = "fewer lines than the reference";
  return failure;
}

// One run's outcome: the report and temp.txt, or the error's text.
struct Outcome {
  bool failed = false;
  RunTimeError error;
  std::string report, list_file, other;  // other: an exception that is no run-time error
  RunCounts counts;

  // The other text, report and list file are compared in every case; on top of them, successful
  // runs must agree on counts and failed ones on the error's text.
  bool operator==(const Outcome& o) const {
    return failed == o.failed && other == o.other && report == o.report && list_file == o.list_file &&
           (failed ? error_text(error) == error_text(o.error)
                   : counts.games == o.counts.games && counts.players == o.counts.players);
  }
};

template <typename Run>
Outcome outcome_of(Run run) {
  Outcome o;
  ::unlink(kListFile);
  try {
    // On an exception, report and list_file stay empty.
    o.report = run(&o.counts);
    o.list_file = slurp(kListFile);
  } catch (const RunTimeException& e) {
    o.failed = true;
    o.error = e.error();
  } catch (const std::exception& e) {
    o.failed = true;
    o.other = e.what();
  }
  return o;
}

std::string check_outcome(const Outcome& o, const ReferenceRun& ref) {
  // Any exception that is not a run-time error fails the input.
  if (!o.other.empty()) return "exception: " + o.other;
  return o.failed ? check_error(o.error, ref) : check_report(o.report, o.list_file, o.counts, ref);
}

// Open file handles and threads of the process: a run leaves none behind,
// whatever way it ends.
int entries(const char* folder) {
  int n = 0;
  std::error_code ec;
  // If the folder cannot be read, the count stops at what was read so far.
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) ++n;
  return n;
}
int open_handles() { return entries("/proc/self/fd"); }
int threads() { return entries("/proc/self/task"); }

}  // namespace

std::string check_run(std::string_view bytes) {
  // The baseline is taken before anything here opens a file or starts a run.
  const int handles = open_handles(), running = threads();
  {
    // The stream closes at the end of this block, before anything reads the file back.
    std::ofstream out(kInput, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) return "cannot write the input";
  }
  // An access time older than the last change, which a read would move.
  struct stat before {};
  ::stat(kInput, &before);
  // Both times start at the modification time, and the access time is moved two days back;
  // `before` is read again afterward because setting times also moves the change time.
  timespec times[2] = {before.st_mtim, before.st_mtim};
  times[0].tv_sec -= 2 * 86400;
  ::utimensat(AT_FDCWD, kInput, times, 0);
  ::stat(kInput, &before);
  // The reference works on the bytes in memory, not on the file.
  const ReferenceRun ref = reference_run(bytes);

  // If a line differs, none of the runs takes place.
  std::string failure = check_lines(bytes, ref);
  // The plain path against the reference; the fast path against the plain
  // one: with a piece the size of the file, and in small chunks and pieces;
  // performance_report itself, with its default options, on one input in 32.
  if (failure.empty()) {
    Outcome plain = outcome_of([](RunCounts* c) { return counted_report(kInput, nullptr, c); });
    failure = check_outcome(plain, ref);
    ImportOptions whole;
    // One byte more than the file, so the whole file is one piece.
    whole.piece_bytes = bytes.size() + 1;
    ImportOptions chunked;
    // For example, a 200-byte input uses chunks of 7 bytes, pieces of 42 bytes and two threads,
    // since 200 % 4 is 0.
    chunked.chunk_bytes = 1 + bytes.size() % 97;
    chunked.piece_bytes = 1 + bytes.size() % 53;
    chunked.threads = bytes.size() % 4 == 0 ? 2 : 1;
    // The fast paths are held to the plain outcome, not to the reference: the same report,
    // temp.txt and counts, or the same error text.
    if (failure.empty() && !(outcome_of([&](RunCounts* c) { return counted_report(kInput, &whole, c); }) == plain))
      failure = "the fast path differs from the plain one";
    if (failure.empty() && !(outcome_of([&](RunCounts* c) { return counted_report(kInput, &chunked, c); }) == plain))
      failure = "the fast path in small chunks differs from the plain one";
    if (failure.empty() && bytes.size() % 32 == 0 &&
        !(outcome_of([&](RunCounts* c) {
          *c = plain.counts;  // the run itself tells none
          return performance_report(kInput);
        }) == plain))
      failure = "performance_report differs from the plain path";
  }

  // Open handles must return to the count taken before the input was written.
  if (failure.empty() && open_handles() != handles) failure = "a run left a file handle open";
  // A joined thread may stay listed for a moment after it has ended.
  for (int wait = 0; failure.empty() && threads() != running; ++wait) {
    // Up to 200 waits of 5 ms, about one second, before a lingering thread fails the input.
    if (wait == 200) failure = "a run left a thread running";
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  struct stat after {};
  ::stat(kInput, &after);
  auto same = [](timespec a, timespec b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; };
  // The runs and the line check must leave in.pgn's times, inode and bytes as they were after the
  // setup above.
  if (failure.empty() && (!same(after.st_atim, before.st_atim) || !same(after.st_mtim, before.st_mtim) ||
                          !same(after.st_ctim, before.st_ctim) || after.st_ino != before.st_ino ||
                          slurp(kInput) != bytes))
    failure = "the input file changed";
  return failure;
}
