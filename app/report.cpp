// The report text: the titles, the header and the rules around the four
// listings, and the report's buffer, sized and made resident ahead.
#include "app/report.h"

#include <algorithm>
#include <iterator>
#include <thread>

#include "app/list_file.h"
#include "platform/memory_advice.h"
#include "platform/worker_threads.h"

namespace {

const char* const kTitles[] = {
    "Elenco in ORDINE ALFABETICO",
    "Elenco in ORDINE DI ELO",
    "Elenco in ORDINE DI PERFORMANCE",
    "Elenco in ORDINE DI INCREMENTO/DECREMENTO",
};
const char kHeader[] = " Giocatore                  Elo   Perf    Diff  Partite";
const char kRule[] = "-------------------------------------------------------";
const char kCrLf[] = "\r\n";

// What stands before a block's listing: the title, the header and the rule.
void append_head(std::string& report, const char* title) {
  report += title;
  report += kCrLf;
  report += kCrLf;
  report += kHeader;
  report += kCrLf;
  report += kRule;
}

// What stands behind it: the rule and three empty lines.
void append_tail(std::string& report) {
  report += kCrLf;
  report += kRule;
  for (int i = 0; i < 4; ++i) report += kCrLf;
}

void append_block(std::string& report, const char* title, std::string_view rows) {
  append_head(report, title);
  report += rows;
  append_tail(report);
}

// Copies `part` into `report` at `at` and moves `at` behind it.
void place(std::string& report, std::size_t& at, const std::string& part) {
  report.replace(at, part.size(), part);
  at += part.size();
}

}  // namespace

std::string empty_report(std::size_t players) {
  std::string report;
  // The report's length is known ahead.  Its memory is made resident on all
  // cores (platform/memory_advice.h).
  report.reserve(report_size(players));
  populate_memory(report.data(), report.capacity(), std::max(1u, std::thread::hardware_concurrency()));
  return report;
}

void append_list_block(std::string& report, Ranking ranking, std::string_view rows) {
  append_block(report, kTitles[ranking], rows);
}

// Huge pages make the first touch of a report of many megabytes several
// times cheaper; on one thread it then costs about what more threads take,
// who only wait for each other's page faults.  A report of a few megabytes
// is ready sooner than a thread would start.
FullSizeReport::FullSizeReport(std::size_t players) : size_(report_size(players)) {
  constexpr std::size_t kMadeAtOnce = std::size_t(4) << 20;
  report_.reserve(size_);
  advise_huge_pages(report_.data(), report_.capacity());
  // The length fits the room, so the resize neither allocates nor throws.
  if (size_ < kMadeAtOnce || !start_thread(maker_, [this] { report_.resize(size_); })) report_.resize(size_);
}

void FullSizeReport::finish() {
  for (std::thread& t : maker_) t.join();
  maker_.clear();
}

std::string& FullSizeReport::wait() {
  finish();
  return report_;
}

char* place_list_block(std::string& report, std::size_t& at, Ranking ranking, std::size_t listing_bytes) {
  std::string head, tail;
  append_head(head, kTitles[ranking]);
  append_tail(tail);
  place(report, at, head);
  char* listing = report.data() + at;
  at += listing_bytes;
  place(report, at, tail);
  return listing;
}

std::size_t report_size(std::size_t players) {
  std::string blocks;
  for (const char* title : kTitles) append_block(blocks, title, {});
  return blocks.size() + std::size(kTitles) * listing_size(players);
}
