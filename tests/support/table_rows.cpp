// Reads a table back field by field, as the tests compare it.
#include "support/table_rows.h"

#include "app/table.h"

std::vector<TableRow> table_rows(const Table& table) {
  std::vector<TableRow> rows;
  for (std::uint32_t r = 0; r < table.row_count(); ++r) {
    TableRow row;
    for (int f = 0; f < table.field_count(); ++f)
      row.push_back(table.field(f).kind == 'N' ? std::to_string(table.number(r, f)) : std::string(table.text(r, f)));
    rows.push_back(row);
  }
  return rows;
}
