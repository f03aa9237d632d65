// The tournament performance calculator's routines: the start routine, the
// actions of the two buttons and the performance run behind the second.  The
// layout of its two tables is app/tournament_tables.h.
#pragma once

#include <string>

// The routines: the start routine and the actions of the two buttons.
void MAIN();
void BROWSEFILE();
void PROCEDI();

// The performance run without the window: from a PGN file name to the report
// text.  Run-time errors leave it as a RunTimeException.
std::string performance_report(const std::string& file_name);
