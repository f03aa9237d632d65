// Scratch folders that clean up after themselves, and whole small files
// written and read back.
#include "support/test_support.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string_view>
#include <unistd.h>

// mkdtemp replaces the six X characters in place and creates the folder, so each ScratchDir gets a
// folder of its own.
ScratchDir::ScratchDir(bool enter) {
  std::string pattern = (std::filesystem::temp_directory_path() / "velmora-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
  // previous_ is kept only when entering; an empty previous_ tells the destructor not to change
  // directory back.
  if (enter) {
    previous_ = std::filesystem::current_path().string();
    std::filesystem::current_path(path_);
  }
}

// The error_code overloads keep the destructor from throwing, and leaving the folder first keeps
// the process out of the folder being removed.
ScratchDir::~ScratchDir() {
  std::error_code ec;
  if (!previous_.empty()) std::filesystem::current_path(previous_, ec);
  std::filesystem::remove_all(path_, ec);
}

void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Puts a backslash before each listed character: f(x) becomes f\(x\).
std::string literally(const std::string& text) {
  std::string re;
  for (char c : text) {
    if (std::string_view(".[]{}()\\*+?^$|").find(c) != std::string_view::npos) re += '\\';
    re += c;
  }
  return re;
}
