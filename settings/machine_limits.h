#pragma once
// Limits that keep one client from taking the machine: the administrator's registry values under
// kSettingsRegistryKey, each with a default that serves a normal office. A value that is
// missing, empty, not a plain decimal number or 0 gives the default.
//
//   "MaxConversions"         conversions (runs of gui for a job) at once on the machine    4
//   "MaxConversionsPerUser"  of them for one account (all remote users together count as
//                            the service account)                                           2
//   "GhostscriptMemoryMB"    address space of one Ghostscript run                        1536
//   "GhostscriptOutputMB"    largest file one Ghostscript run may write                  1024
//   "GhostscriptSeconds"     longest Ghostscript run; a job's own ghostscripttimeout
//                            may only be shorter                                          600
//   "JobSeconds"             longest run of gui for a job, dialogs included; then it is
//                            ended and its conversion place freed                        3600
//   "RemoteUserFolderMB"     what one remote user name's folder may hold                  500
//   "RemoteFolderFreeMB"     free space kept on the remote folder's file system           512
//   "HeldRemoteJobHours"     age after which a held remote user's job is cancelled         72
//   "MaxHeldRemoteJobs"      held remote users' jobs kept per queue; older ones beyond
//                            them are cancelled                                           100
#include <cstdint>
#include <string_view>

namespace nimbra {

namespace reg {
inline constexpr std::string_view kMaxConversions = "MaxConversions";
inline constexpr std::string_view kMaxConversionsPerUser = "MaxConversionsPerUser";
inline constexpr std::string_view kGhostscriptMemoryMB = "GhostscriptMemoryMB";
inline constexpr std::string_view kGhostscriptOutputMB = "GhostscriptOutputMB";
inline constexpr std::string_view kGhostscriptSeconds = "GhostscriptSeconds";
inline constexpr std::string_view kJobSeconds = "JobSeconds";
inline constexpr std::string_view kRemoteUserFolderMB = "RemoteUserFolderMB";
inline constexpr std::string_view kRemoteFolderFreeMB = "RemoteFolderFreeMB";
inline constexpr std::string_view kHeldRemoteJobHours = "HeldRemoteJobHours";
inline constexpr std::string_view kMaxHeldRemoteJobs = "MaxHeldRemoteJobs";
}  // namespace reg

struct MachineLimits {
  uint32_t conversions = 4;
  uint32_t conversionsPerUser = 2;
  uint32_t ghostscriptMemoryMB = 1536;
  uint32_t ghostscriptOutputMB = 1024;
  uint32_t ghostscriptSeconds = 600;
  uint32_t jobSeconds = 3600;
  uint32_t remoteUserFolderMB = 500;
  uint32_t remoteFolderFreeMB = 512;
  uint32_t heldRemoteJobHours = 72;
  uint32_t maxHeldRemoteJobs = 100;
};

// The registry's values over the defaults.
MachineLimits ReadMachineLimits();

// A registry text as a limit: a plain decimal number from 1 to 999999, else nothing.
std::uint32_t LimitValue(std::string_view text);

}  // namespace nimbra
