// The tables of one process and the numbered work areas they are used in.
// Every row and field operation acts on the table of the current work area;
// each open table keeps its own position meanwhile.  Tables are kept in
// memory only; names that begin with "mem:" (any case) name them.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "app/table.h"

// Creates the named table, empty and closed; false when one of that name
// exists already.
bool db_create(std::string_view name, const std::vector<FieldDef>& fields);
// Makes the work area named by the text ("1", "2", ...) current.
void db_select(std::string_view area);
// Opens the named table in the current work area, at its first row.
void db_use(std::string_view name);
// The table of the current work area, or nullptr when it is empty.
Table* db_table();

void db_go_top();
void db_skip();
bool db_eof();
void db_append_blank();

// Reads of the current row; at the end of the table they give the values of
// a blank row.
std::string_view field_get_text(int field);
std::int64_t field_get_number(int field);
// Assignments to the current row; at the end of the table they store nothing.
void field_put(int field, std::string_view value);
void field_put(int field, const Number& value);

bool db_seek(std::string_view key);

void db_close_area();
void db_close_all();
// Removes a closed table with its rows; false when there is no such table.
bool db_drop(std::string_view name);
