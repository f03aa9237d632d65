// Texts brought back from a child process, each as its length, ':' and
// its bytes.
#include "support/child_fields.h"

#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Length, colon, bytes: "ab" becomes "2:ab", so colons or zero bytes inside a field need no
// escaping.
void put(std::string& out, const std::string& field) { out += std::to_string(field.size()) + ":" + field; }

bool write_whole(int fd, const std::string& out) {
  // write may take fewer bytes than asked, so it is repeated from the new offset; a result of 0 or
  // an error gives false.
  for (std::size_t at = 0; at < out.size();) {
    ssize_t n = ::write(fd, out.data() + at, out.size() - at);
    if (n <= 0) return false;
    at += static_cast<std::size_t>(n);
  }
  return true;
}

// "2:ab1:c" gives {"ab", "c"}; a missing colon or a length past the end gives nullopt, and a
// length that is not a number throws from std::stoull.
std::optional<std::vector<std::string>> parsed(const std::string& in) {
  std::vector<std::string> fields;
  for (std::size_t at = 0; at < in.size();) {
    std::size_t colon = in.find(':', at);
    if (colon == std::string::npos) return std::nullopt;
    std::size_t n = std::stoull(in.substr(at, colon - at));
    if (n > in.size() - colon - 1) return std::nullopt;
    fields.push_back(in.substr(colon + 1, n));
    at = colon + 1 + n;
  }
  return fields;
}

}  // namespace

std::optional<std::vector<std::string>> fields_from_child(const std::function<std::vector<std::string>()>& body) {
  int pipe_fd[2];
  if (::pipe(pipe_fd) != 0) throw std::runtime_error("pipe");
  pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork");
  if (pid == 0) {
    ::close(pipe_fd[0]);
    std::string out;
    // The whole reply is built before any byte is written, and body runs only in the child.
    for (const std::string& field : body()) put(out, field);
    ::_exit(write_whole(pipe_fd[1], out) ? 0 : 3);
  }
  ::close(pipe_fd[1]);
  std::string in;
  char block[65536];
  // Reads until end of file, which comes once the child's write end closes; the parent's own copy
  // was closed above.
  for (ssize_t n; (n = ::read(pipe_fd[0], block, sizeof block)) > 0;) in.append(block, static_cast<std::size_t>(n));
  ::close(pipe_fd[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  // A failed write (exit code 3) or a death by signal gives nullopt, even if some bytes arrived.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return parsed(in);
}
