/*
 * Implements UniqueFd's ownership moves and closing, and WriteAll's loop, which keeps writing
 * until the buffer is out or a write fails.
 */
#include "platform/file_descriptor.h"

#include <unistd.h>

#include <cerrno>

namespace nimbra {

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
  // The self check keeps x = std::move(x) from closing the descriptor it still holds.
  if (this != &other) Reset(other.Release());
  return *this;
}

int UniqueFd::Release() noexcept {
  const int fd = fd_;
  fd_ = -1;
  return fd;
}

void UniqueFd::Reset(int fd) noexcept {
  if (fd_ >= 0) ::close(fd_);
  fd_ = fd;
}

int UniqueFd::Close() noexcept {
  if (fd_ < 0) return 0;
  return ::close(Release());
}

int WriteAll(int fd, std::string_view bytes, std::size_t* written) noexcept {
  std::size_t done = 0;
  int error = 0;
  while (done < bytes.size()) {
    const ssize_t put = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) {
      // A write of 0 bytes would otherwise loop forever, so it ends the loop as ENOSPC.
      error = put < 0 ? errno : ENOSPC;
      break;
    }
    done += static_cast<std::size_t>(put);
  }
  if (written != nullptr) *written = done;
  return error;
}

}  // namespace nimbra
