// ErrorLog.Htm: its head, its entries, and the append that never follows a
// link or waits on a pipe.
#include "platform/error_log.h"

#include <cstdio>
#include <fcntl.h>
#include <string_view>
#include <unistd.h>

#include "platform/file_access.h"

// The texts that go into the log are the error texts and routine names of
// this program: fixed ASCII, a field name and the name of the list file.
// None of them comes from the user's input, so they are written as they are,
// without HTML escaping.

namespace {

const char kCrLf[] = "\r\n";

void add_line(std::string& out, std::string_view line) {
  out += line;
  out += kCrLf;
}

}  // namespace

std::string error_log_head() {
  std::string head;
  add_line(head, "<HTML><HEAD><TITLE>");
  add_line(head, "HMG Errorlog File");
  add_line(head, "</TITLE></HEAD>");
  add_line(head, "<style>");
  add_line(head, "body { font-family: Arial, Helvetica, sans-serif; font-size: 10pt; "
                 "color: #000000; background-color: #FFFFFF; }");
  add_line(head, "h1 { font-family: Arial, Helvetica, sans-serif; font-size: 16pt; color: #000080; }");
  add_line(head, ".updated { font-family: Arial, Helvetica, sans-serif; font-size: 10pt; color: #800000; }");
  add_line(head, ".normaltext { font-family: Arial, Helvetica, sans-serif; font-size: 10pt; color: #000000; }");
  add_line(head, "</style>");
  add_line(head, "<BODY>");
  add_line(head, "<H1 Align=Center>");
  add_line(head, "HMG Errorlog File");
  add_line(head, "</H1><BR>");
  add_line(head, "<HR>");
  return head;
}

std::string error_log_entry(const std::string& error_text, const std::string& call_chain, const std::tm& when) {
  char stamp[64];
  std::snprintf(stamp, sizeof stamp, "<p class=\"updated\">Date:%02d/%02d/%02d  Time: %02d:%02d:%02d<BR>",
                when.tm_mon + 1, when.tm_mday, when.tm_year % 100, when.tm_hour, when.tm_min, when.tm_sec);
  std::string entry;
  add_line(entry, stamp);
  add_line(entry, error_text + "</p><BR>");
  std::string_view chain = call_chain;
  while (!chain.empty()) {
    std::size_t end = chain.find(kCrLf);
    std::string_view line = chain.substr(0, end);
    chain.remove_prefix(end == std::string_view::npos ? chain.size() : end + 2);
    add_line(entry, line);
    add_line(entry, "<BR>");
  }
  add_line(entry, "<HR>");
  return entry;
}

bool append_error_log(const std::string& file_name, const std::string& error_text, const std::string& call_chain,
                      const std::tm& when) {
  // Both texts are made before the log is opened: where there is no room
  // for them, the allocation that fails leaves neither a file created nor a
  // handle open.
  const std::string head = error_log_head();
  const std::string entry = error_log_entry(error_text, call_chain, when);
  // A link or a pipe under the log's name is a log that cannot be opened.
  int fd = open_regular_file(file_name, O_RDWR | O_CREAT, nullptr);
  if (fd < 0) return false;
  // An empty log is a new one, also when an earlier run created it and the
  // disk was too full to take its head.
  const bool is_new = file_size(fd) == 0;
  if (::lseek(fd, 0, SEEK_END) >= 0) {
    int ignored = 0;
    if (!is_new || write_all(fd, head, &ignored)) write_all(fd, entry, &ignored);
  }
  FCLOSE(fd);
  return true;
}
