#include "gui/postscript/line_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/error.h"

namespace nimbra {

LineReader::LineReader(const std::string& path, std::size_t bufferSize)
    : path_(path), buffer_(std::max<std::size_t>(bufferSize, 1)) {
  // O_NONBLOCK: a FIFO given as the job's file must not hang the job; only a regular file is
  // read (a folder or a device is refused like a file that cannot be opened).
  fd_.Reset(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (!fd_.IsOpen()) throw SystemError(errno, path);
  struct stat st {};
  if (::fstat(fd_.Get(), &st) != 0 || !S_ISREG(st.st_mode)) {
    throw SystemError(S_ISDIR(st.st_mode) ? EISDIR : EACCES, path);
  }
  ::fcntl(fd_.Get(), F_SETFL, ::fcntl(fd_.Get(), F_GETFL) & ~O_NONBLOCK);
}

bool LineReader::Fill() {
  for (;;) {
    const ssize_t got = ::read(fd_.Get(), buffer_.data(), buffer_.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) throw SystemError(errno, path_);
    position_ = 0;
    end_ = static_cast<std::size_t>(got);
    return got > 0;
  }
}

bool LineReader::Next(std::string& line, std::string& ending) {
  line.clear();
  ending.clear();
  if (position_ == end_ && !Fill()) return false;
  for (;;) {
    const char* begin = buffer_.data() + position_;
    const char* stop = buffer_.data() + end_;
    const char* found = std::find_if(begin, stop, [](char c) { return c == '\n' || c == '\r'; });
    line.append(begin, found);
    position_ = static_cast<std::size_t>(found - buffer_.data());
    if (found != stop) {
      ++position_;
      if (*found == '\n') {
        ending = "\n";
        return true;
      }
      // A CR ends the line; an LF right after it (perhaps in the next part read) belongs to it.
      if (position_ == end_) Fill();
      if (position_ < end_ && buffer_[position_] == '\n') {
        ++position_;
        ending = "\r\n";
      } else {
        ending = "\r";
      }
      return true;
    }
    if (!Fill()) return true;  // the last line, without an end
  }
}

}  // namespace nimbra
