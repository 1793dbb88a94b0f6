#include "monitor/conversion_places.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "monitor/job_event.h"

namespace nimbra {
namespace {

constexpr auto kRetryStep = std::chrono::milliseconds(200);

// The places' folder, made when missing; its descriptor, or -1 with the cause in `problem`.
int OpenPlacesFolder(std::string& problem) {
  const std::string folder = ConversionPlacesFolder();
  if (::mkdir(JobEventFolder().c_str(), 0755) != 0 && errno != EEXIST) {
    problem = "The folder " + JobEventFolder() + " cannot be made: " + std::strerror(errno);
    return -1;
  }
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    problem = "The folder " + folder + " cannot be made: " + std::strerror(errno);
    return -1;
  }
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  struct stat st {};
  if (fd < 0 || ::fstat(fd, &st) != 0 || st.st_uid != ::geteuid() || (st.st_mode & 077) != 0) {
    problem = "The folder " + folder + " is a link, another user's or open to others.";
    if (fd >= 0) ::close(fd);
    return -1;
  }
  return fd;
}

// Tries each of `count` places named prefix0, prefix1, ... once; the descriptor of the one taken,
// or -1 when all are held.
int TryPlaces(int folder, const std::string& prefix, unsigned count) {
  for (unsigned i = 0; i < count; ++i) {
    const std::string name = prefix + std::to_string(i);
    const int fd = ::openat(folder, name.c_str(),
                            O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (fd < 0) continue;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return fd;
    ::close(fd);
  }
  return -1;
}

}  // namespace

std::string ConversionPlacesFolder() { return JobEventFolder() + "/slots"; }

ConversionPlaces::~ConversionPlaces() {
  for (int fd : fds_) ::close(fd);
}

std::optional<ConversionPlaces> TakeConversionPlaces(
    uid_t account, unsigned perAccount, unsigned total,
    const std::function<void(const std::string&)>& waiting, std::string& problem) {
  const int folder = OpenPlacesFolder(problem);
  if (folder < 0) return std::nullopt;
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
    int fd;
    while ((fd = TryPlaces(folder, kind.prefix, kind.count)) < 0) {
      if (!told && waiting) waiting(kind.notice);
      told = true;
      std::this_thread::sleep_for(kRetryStep);
    }
    places.fds_.push_back(fd);
  }
  ::close(folder);
  return places;
}

}  // namespace nimbra
