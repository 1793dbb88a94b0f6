/*
 * Reads the administrator's limits: ReadMachineLimits starts from the defaults of MachineLimits
 * and lets Apply replace each one whose registry text LimitValue accepts.
 */
#include "settings/machine_limits.h"

#include <string>

#include "platform/text.h"
#include "settings/folders.h"

namespace nimbra {
namespace {

// At most six digits keeps the value at or below 999999, far inside the uint32_t range, so the
// loop cannot overflow.
constexpr std::size_t kMaxDigits = 6;

// `limit` becomes the value of `name` when that is a usable limit.
void Apply(std::string_view name, uint32_t& limit) {
  // LimitValue returns 0 for anything unusable, and 0 is rejected here as well, so such values
  // leave the default in place.
  if (uint32_t value = LimitValue(SettingsRegistryValue(name)); value > 0) limit = value;
}

}  // namespace

uint32_t LimitValue(std::string_view text) {
  text = TrimSpaces(text);
  if (text.empty() || text.size() > kMaxDigits) return 0;
  uint32_t value = 0;
  for (char c : text) {
    // After TrimSpaces, any sign, inner blank or other character rejects the whole text: "1 2" or
    // "-3" give 0.
    if (c < '0' || c > '9') return 0;
    value = value * 10 + static_cast<uint32_t>(c - '0');
  }
  return value;
}

MachineLimits ReadMachineLimits() {
  MachineLimits limits;
  Apply(reg::kMaxConversions, limits.conversions);
  Apply(reg::kMaxConversionsPerUser, limits.conversionsPerUser);
  Apply(reg::kGhostscriptMemoryMB, limits.ghostscriptMemoryMB);
  Apply(reg::kGhostscriptOutputMB, limits.ghostscriptOutputMB);
  Apply(reg::kGhostscriptSeconds, limits.ghostscriptSeconds);
  Apply(reg::kJobSeconds, limits.jobSeconds);
  Apply(reg::kRemoteUserFolderMB, limits.remoteUserFolderMB);
  Apply(reg::kRemoteFolderFreeMB, limits.remoteFolderFreeMB);
  Apply(reg::kHeldRemoteJobHours, limits.heldRemoteJobHours);
  Apply(reg::kMaxHeldRemoteJobs, limits.maxHeldRemoteJobs);
  return limits;
}

}  // namespace nimbra
