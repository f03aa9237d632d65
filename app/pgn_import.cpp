// The plain import, one line at a time through the line reader: the
// reference that the fast path is held to.
#include "app/pgn_import.h"

#include "app/line_reader.h"
#include "app/pgn_tags.h"
#include "app/text_helpers.h"
#include "app/tournament_tables.h"
#include "app/work_areas.h"
#include "platform/file_access.h"

namespace {

// Each test looks at the line as read, whatever the tests before it found.
void import_line(std::string_view line) {
  for (const TagText& tag : kTagTexts) {
    if (!contains(tag.test, line)) continue;
    std::string value = ATREPL(kTagClosing, ATREPL(tag.opening, line));
    if (tag.starts_row) db_append_blank();
    if (tag.rating)
      field_put(tag.field, VAL(value));
    else
      field_put(tag.field, value);
  }
}

}  // namespace

void import_pgn_plain(const std::string& file_name) {
  const CloseOnExit file(FOPEN(file_name));
  open_games_table();
  FSEEK(file.handle(), 0);
  LineReader reader(file.handle());
  for (std::string_view line; reader.next(line);) import_line(line);
}
