#pragma once
// Places for conversions: at most so many runs of gui for jobs at once on the machine, and so
// many for one account ("MaxConversions", "MaxConversionsPerUser" of settings/machine_limits.h).
// A job that finds no free place waits for one; none is dropped.
//
// A place is an exclusive flock on a file in root's folder "<event folder>/slots" (mode 0700):
// no user can open the files, so no user can take, hold or fake a place. The lock belongs to
// whoever holds the descriptor (the backend, or the root process that watches a gui it started)
// and goes with it when that process ends, so a crashed holder leaves no stale place behind.
#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/file_descriptor.h"

namespace nimbra {

// The places taken; they are freed when the object goes (its descriptors close).
class ConversionPlaces {
 public:
  // The descriptors that hold the places (kept open in a process that must hold them).
  std::vector<int> Descriptors() const;

 private:
  friend std::optional<ConversionPlaces> TakeConversionPlaces(
      uid_t, unsigned, unsigned, const std::function<void(const std::string&)>&, std::string&);
  std::vector<UniqueFd> fds_;
};

// Waits until one of `perAccount` places of `account` and one of `total` places of the machine
// are free and takes both (the account's first, so a waiting job holds no machine place).
// `waiting` is called once with a line to show when it has to wait. Nothing when the places'
// folder cannot be made safely (root's, not a link, closed to others); `problem` says why.
std::optional<ConversionPlaces> TakeConversionPlaces(
    uid_t account, unsigned perAccount, unsigned total,
    const std::function<void(const std::string&)>& waiting, std::string& problem);

// The folder of the places' files.
std::string ConversionPlacesFolder();

}  // namespace nimbra
