// The plain import, one line at a time through the line reader: the
// reference that the fast path is held to.
#include "app/pgn_import.h"

#include "app/line_reader.h"
#include "app/pgn_tags.h"
#include "app/text_helpers.h"
#include "app/tournament_rating.h"
#include "app/work_areas.h"
#include "platform/file_access.h"

namespace {

// Each test looks at the line as read, whatever the tests before it found.
void import_line(std::string_view line) {
  for (const TagText& tag : kTagTexts) {
    if (!contains(tag.test, line)) continue;
    std::string value = ATREPL(kTagClosing, ATREPL(tag.opening, line));
    if (tag.field == GAME_WHITE) db_append_blank();
    if (tag.rating)
      field_put(tag.field, VAL(value));
    else
      field_put(tag.field, value);
  }
}

}  // namespace

void import_pgn_lines(int handle) {
  LineReader reader(handle);
  for (std::string_view line; reader.next(line);) import_line(line);
}

void import_pgn_plain(const std::string& file_name) {
  int handle = FOPEN(file_name);
  db_create(kGamesTable, games_fields());
  db_select("1");
  db_use(kGamesTable);
  FSEEK(handle, 0);
  try {
    import_pgn_lines(handle);
  } catch (...) {
    FCLOSE(handle);  // a caller that goes on after the error keeps no handle
    throw;
  }
  FCLOSE(handle);
}
