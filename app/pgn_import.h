// The PGN header import: from a file name to the games table, open in work
// area 1.  It does not parse PGN: every line is tested for the five tag
// openings, and a line holding "[White " starts a new row.
#pragma once

#include <string>

// The plain import, one line at a time: the reference that the fast path
// matches byte for byte.
void import_pgn_plain(const std::string& file_name);
