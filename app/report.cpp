// The list file temp.txt, its lock, and the four list blocks of the report.
#include "app/report.h"

#include <cstdio>
#include <iterator>
#include <string_view>

#include "app/tournament_rating.h"
#include "app/work_areas.h"
#include "platform/file_access.h"
#include "platform/runtime_error.h"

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

// What "%*lld " gives for the field's width, without the cost of a
// formatted print for each of the four numbers of every row.
void append_number(std::string& out, std::int64_t value, int width) {
  char text[32];  // a 64-bit number, a sign and a blank, right-aligned in a field's width
  char* const end = text + sizeof text;
  char* p = end;
  *--p = ' ';
  std::uint64_t magnitude = value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
  do {
    *--p = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (value < 0) *--p = '-';
  while (end - p < width + 1 && p > text) *--p = ' ';
  out.append(p, end);
}

int width_of(int field) { return players_fields()[field].width; }

// CR LF and one row: a blank, then the name and the four numbers, each in
// its field's width and followed by a blank.
std::size_t row_bytes() {
  return 2 + 1 + (width_of(PLAYER_NAME) + 1) + (width_of(PLAYER_ELO) + 1) + (width_of(PLAYER_PERF) + 1) +
         (width_of(PLAYER_DIFF) + 1) + (width_of(PLAYER_GAMES) + 1);
}

void append_block(std::string& report, const char* title, std::string_view rows) {
  report += title;
  report += kCrLf;
  report += kCrLf;
  report += kHeader;
  report += kCrLf;
  report += kRule;
  report += rows;
  report += kCrLf;
  report += kRule;
  for (int i = 0; i < 4; ++i) report += kCrLf;
}

}  // namespace

void list_to_file(const std::string& file_name) {
  // The rows first, then the file: a list whose memory runs out leaves the
  // file as it was, and no handle open.
  std::string rows;
  if (Table* t = db_table()) rows.reserve(std::size_t(t->row_count()) * row_bytes() + 1);
  const int elo = width_of(PLAYER_ELO), perf = width_of(PLAYER_PERF), diff = width_of(PLAYER_DIFF),
            games = width_of(PLAYER_GAMES);
  for (db_go_top(); !db_eof(); db_skip()) {
    rows += "\r\n ";
    rows += field_get_text(PLAYER_NAME);
    rows += ' ';
    append_number(rows, field_get_number(PLAYER_ELO), elo);
    append_number(rows, field_get_number(PLAYER_PERF), perf);
    append_number(rows, field_get_number(PLAYER_DIFF), diff);
    append_number(rows, field_get_number(PLAYER_GAMES), games);
  }
  rows += '\x1A';

  int os_error = 0;
  int handle = create_file(file_name, &os_error);
  if (handle < 0) raise_error(file_error(EG_CREATE, 2015, "Create error", file_name, dos_error_code(os_error)));

  // A list cut short by a full disk would read back as a shorter list shown
  // as complete, so a failed write is an error like a failed create.
  bool written = write_all(handle, rows, &os_error);
  FCLOSE(handle);
  if (!written) raise_error(file_error(EG_WRITE, 2016, "Write error", file_name, dos_error_code(os_error)));
}

ListFileLock::ListFileLock(const std::string& file_name) : handle_(open_locked(file_name)) {}

ListFileLock::~ListFileLock() { FCLOSE(handle_); }

void append_list_block(std::string& report, Ranking ranking) {
  append_block(report, kTitles[ranking], MEMOREAD(kListFile));
}

std::size_t report_size(std::size_t players) {
  std::string blocks;
  for (const char* title : kTitles) append_block(blocks, title, {});
  return blocks.size() + std::size(kTitles) * players * row_bytes();
}
