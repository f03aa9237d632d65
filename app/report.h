// The list file temp.txt and the report text.
#pragma once

#include <string>

#include "app/ranked_orders.h"

inline const char kListFile[] = "temp.txt";

// Lists every row of the selected player table, in its controlling order,
// to `file_name`: CR LF and a 51-byte row for each, then one 0x1A.  A file
// that cannot be created raises the create error.
void list_to_file(const std::string& file_name);

// Appends one list block: the title, the header, the rules and the rows as
// read back from temp.txt.
void append_list_block(std::string& report, Ranking ranking);
