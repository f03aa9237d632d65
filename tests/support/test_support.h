// Helpers shared by the tests: scratch folders and small files.
#pragma once

#include <string>

// A fresh folder under the system's temporary folder, removed with its
// content when the object goes.  While `enter` is set it is also the current
// directory.
class ScratchDir {
 public:
  explicit ScratchDir(bool enter = true);
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
  std::string previous_;
};

void write_file(const std::string& path, const std::string& bytes);
std::string read_file(const std::string& path);

// A literal text as a regular expression, for a death test's matcher.
std::string literally(const std::string& text);
