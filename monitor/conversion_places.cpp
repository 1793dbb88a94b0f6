#include "monitor/conversion_places.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>
#include <utility>

#include "monitor/job_event.h"

namespace nimbra {
namespace {

constexpr auto kRetryStep = std::chrono::milliseconds(200);

// The places' folder, made when missing; its descriptor, or none with the cause in `problem`.
UniqueFd OpenPlacesFolder(std::string& problem) {
  const std::string folder = ConversionPlacesFolder();
  if (::mkdir(JobEventFolder().c_str(), 0755) != 0 && errno != EEXIST) {
    problem = "The folder " + JobEventFolder() + " cannot be made: " + std::strerror(errno);
    return UniqueFd();
  }
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    problem = "The folder " + folder + " cannot be made: " + std::strerror(errno);
    return UniqueFd();
  }
  UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  struct stat st {};
  if (!fd.IsOpen() || ::fstat(fd.Get(), &st) != 0 || st.st_uid != ::geteuid() ||
      (st.st_mode & 077) != 0) {
    problem = "The folder " + folder + " is a link, another user's or open to others.";
    return UniqueFd();
  }
  return fd;
}

// Tries each of `count` places named prefix0, prefix1, ... once; the descriptor of the one taken,
// or none when all are held.
UniqueFd TryPlaces(int folder, const std::string& prefix, unsigned count) {
  for (unsigned i = 0; i < count; ++i) {
    const std::string name = prefix + std::to_string(i);
    UniqueFd fd(::openat(folder, name.c_str(),
                         O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600));
    if (fd.IsOpen() && ::flock(fd.Get(), LOCK_EX | LOCK_NB) == 0) return fd;
  }
  return UniqueFd();
}

}  // namespace

std::string ConversionPlacesFolder() { return JobEventFolder() + "/slots"; }

std::vector<int> ConversionPlaces::Descriptors() const {
  std::vector<int> fds;
  for (const UniqueFd& fd : fds_) fds.push_back(fd.Get());
  return fds;
}

std::optional<ConversionPlaces> TakeConversionPlaces(
    uid_t account, unsigned perAccount, unsigned total,
    const std::function<void(const std::string&)>& waiting, std::string& problem) {
  const UniqueFd folder = OpenPlacesFolder(problem);
  if (!folder.IsOpen()) return std::nullopt;
  ConversionPlaces places;
  bool told = false;
  const struct {
    std::string prefix;
    unsigned count;
    std::string notice;
  } kinds[] = {
      {"user-" + std::to_string(account) + "-", perAccount,
       "Waiting: " + std::to_string(perAccount) +
           " conversions of this account run already (MaxConversionsPerUser)."},
      {"machine-", total,
       "Waiting: " + std::to_string(total) + " conversions run already (MaxConversions)."},
  };
  for (const auto& kind : kinds) {
    UniqueFd fd;
    while (!(fd = TryPlaces(folder.Get(), kind.prefix, kind.count)).IsOpen()) {
      if (!told && waiting) waiting(kind.notice);
      told = true;
      std::this_thread::sleep_for(kRetryStep);
    }
    places.fds_.push_back(std::move(fd));
  }
  return places;
}

}  // namespace nimbra
