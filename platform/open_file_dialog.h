// The open-file dialog of the window kit: its filters, title, initial folder
// and whether a chosen file moves the current directory.
#pragma once

#include <string>
#include <vector>

struct FileFilter {
  std::string description;
  std::string pattern;  // such as "*.pgn"
};

struct OpenFileRequest {
  std::vector<FileFilter> filters;
  std::string title;
  std::string initial_folder = ".";
  int selected_filter = 1;         // counted from 1
  bool keep_current_dir = false;   // else a chosen file's folder becomes current
};

// Shows the dialog modal to the active window; one existing file may be
// chosen.  Gives its full path, or the empty text on Cancel.
std::string get_file(const OpenFileRequest& request);
