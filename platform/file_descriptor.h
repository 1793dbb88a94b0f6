#pragma once
// The one owner of a raw descriptor, and the one loop that writes a whole buffer through one.
#include <cstddef>
#include <string_view>

namespace nimbra {

// Owns a descriptor and closes it when it goes out of scope, whatever happens in between.
// -1 means "none".
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) noexcept : fd_(fd) {}
  ~UniqueFd() { Reset(); }
  UniqueFd(UniqueFd&& other) noexcept : fd_(other.Release()) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept;
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;

  bool IsOpen() const { return fd_ >= 0; }
  int Get() const { return fd_; }
  // Gives the descriptor up without closing it.
  int Release() noexcept;
  // Closes the descriptor held (if any) and holds `fd` instead.
  void Reset(int fd = -1) noexcept;
  // Closes now and gives close's result (0, or -1 with errno set): a failed close can mean
  // that written data was lost, so writers check it.
  int Close() noexcept;

 private:
  int fd_ = -1;
};

// Writes all of `bytes` to `fd`, again after a signal and after a partial write. Gives 0, or
// the errno of the write that failed (ENOSPC when the system wrote nothing and named no error);
// `written`, when given, receives how many bytes went out either way.
int WriteAll(int fd, std::string_view bytes, std::size_t* written = nullptr) noexcept;

}  // namespace nimbra
