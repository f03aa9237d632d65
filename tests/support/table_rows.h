// A table read back row by row, for tests to compare whole rows.
#pragma once

#include <string>
#include <vector>

class Table;

// One row as it reads back: each field's stored bytes, a numeric field's
// value in decimal.
using TableRow = std::vector<std::string>;

// Every row of `table`, in row order; the current row does not move.
std::vector<TableRow> table_rows(const Table& table);
