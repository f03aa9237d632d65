// What must hold for every input file: runs the performance run on the given
// bytes, as the file "in.pgn" in the current directory, and checks the
// report, temp.txt and the input file against the shape every run keeps and
// against the reference account of the run.
#pragma once

#include <string>
#include <string_view>

// The empty text when everything holds, else what failed.
std::string check_run(std::string_view bytes);
