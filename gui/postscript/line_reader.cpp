#include "gui/postscript/line_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/error.h"

namespace nimbra {

LineReader::LineReader(const std::string& path) : path_(path) {
  // O_NONBLOCK: a FIFO given as the job's file must not hang the job; only a regular file is
  // read (a folder or a device is refused like a file that cannot be opened).
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) throw SystemError(errno, path);
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    const int error = S_ISDIR(st.st_mode) ? EISDIR : EACCES;
    ::close(fd);
    throw SystemError(error, path);
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  file_ = ::fdopen(fd, "rb");
  if (file_ == nullptr) {
    const int error = errno;
    ::close(fd);
    throw SystemError(error, path);
  }
}

LineReader::~LineReader() {
  if (file_ != nullptr) std::fclose(file_);
}

int LineReader::Get() { return std::getc(file_); }

int LineReader::Peek() {
  const int c = std::getc(file_);
  if (c != EOF) std::ungetc(c, file_);
  return c;
}

bool LineReader::Next(std::string& line, std::string& ending) {
  line.clear();
  ending.clear();
  int c = Get();
  if (c == EOF) {
    if (std::ferror(file_)) throw SystemError(errno, path_);
    return false;
  }
  for (; c != EOF; c = Get()) {
    if (c == '\n') {
      ending = "\n";
      return true;
    }
    if (c == '\r') {
      if (Peek() == '\n') {
        Get();
        ending = "\r\n";
      } else {
        ending = "\r";
      }
      return true;
    }
    line += static_cast<char>(c);
  }
  if (std::ferror(file_)) throw SystemError(errno, path_);
  return true;
}

}  // namespace nimbra
