/*
 * Decides whom a CUPS backend job acts for and, for users without an authenticated local account,
 * prepares a folder of their own under the remote folder. ChooseJobAccount accepts the claimed
 * user only when its uid matches the authenticated one. Otherwise it follows the settings read by
 * ReadRemoteJobPolicy: it holds the job, or it opens the remote folder and the user's folder
 * (named by RemoteFolderName) for the service account and checks space with SpaceProblem. Every
 * path that does not set `account` sets `holdReason`, so callers can test `account` first.
 */
#include "monitor/remote_jobs.h"

#include <cups/cups.h>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cstring>

#include "monitor/monitor_log.h"
#include "platform/error.h"
#include "platform/private_folder.h"
#include "platform/text.h"
#include "platform/text_encoding.h"
#include "settings/machine_limits.h"

namespace nimbra {
namespace {

// The longest folder name allowed; RemoteFolderName cuts longer escaped names so that the cut
// part, "~" and 32 hex digits together stay within it.
constexpr std::size_t kMaxFolderNameBytes = 255;
constexpr uid_t kOverflowUid = 65534;
constexpr uid_t kUsualUidMin = 1000;
constexpr mode_t kRemoteUserFolderMode = 0750;

// Characters beyond ASCII that show nothing or change how the text around them shows.
bool Invisible(char32_t code) {
  // Every code below 0xA0 counts as invisible, so an ASCII character that the earlier branches did
  // not keep (such as "/", "%" or a leading ".") is escaped rather than copied.
  return code < 0xA0 || code == 0xAD || (code >= 0x200B && code <= 0x200F) ||
         (code >= 0x2028 && code <= 0x202E) || (code >= 0x2060 && code <= 0x206F) ||
         code == 0xFEFF || (code >= 0xFFF0 && code <= 0xFFFF);
}

bool KeptAscii(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '_' || c == '@' || c == '+';
}

void AppendEscape(std::string& out, unsigned char byte) {
  out += '%';
  AppendHexByte(out, byte);
}

// The escaped name (see RemoteFolderName), cut before the unit that would pass `limit` bytes.
std::string EscapedFolderName(std::string_view remoteUser, std::size_t limit) {
  std::string out;
  // `i` advances by `used`: one byte for kept ASCII and for undecodable bytes, the character's
  // length for decoded UTF-8.
  for (std::size_t i = 0; i < remoteUser.size();) {
    // Each unit (a kept character or an escape) is added whole, so a cut never splits one.
    std::string unit;
    std::size_t used = 1;
    const char c = remoteUser[i];
    const bool first = i == 0;
    const bool last = i + 1 == remoteUser.size();
    char32_t code = 0;
    if (KeptAscii(c)) {
      unit = c;
    } else if (c == '.' && !first && !last && remoteUser[i - 1] != '.') {
      unit = c;
    } else if (c == ' ' && !first && !last) {
      unit = c;
    } else if (std::size_t length = Utf8CharacterAt(remoteUser, i, code);
               length > 0 && !Invisible(code)) {
      unit = remoteUser.substr(i, length);
      used = length;
    } else if (length > 0) {
      for (std::size_t k = 0; k < length; ++k) {
        AppendEscape(unit, static_cast<unsigned char>(remoteUser[i + k]));
      }
      used = length;
    } else {
      // A byte that starts no valid UTF-8 character is escaped alone, and the loop resumes at the
      // next byte.
      AppendEscape(unit, static_cast<unsigned char>(c));
    }
    // With the hashed suffix the limit is 222 (255 - 33): a three-byte escape that would take
    // `out` from 221 to 224 is left out and the name ends at 221. npos means no limit.
    if (limit != std::string::npos && out.size() + unit.size() > limit) break;
    out += unit;
    i += used;
  }
  return out;
}

// An empty setting counts as missing, so the RemoteJobPolicy default stays in place.
std::optional<std::string> SettingOrEmpty(std::string_view name) {
  std::optional<std::string> value = ReadSettingValue(name);
  if (value && value->empty()) return std::nullopt;
  return value;
}

std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

constexpr int kMaxFolderDepth = 16;
constexpr unsigned long long kMB = 1ULL << 20;

// The bytes the files below the open folder `fd` take on disk; links are not followed, and
// folders deeper than kMaxFolderDepth count as full (nothing makes them that deep).
unsigned long long FolderBytes(int fd, int depth) {
  // Too deep a tree reports a huge size, so SpaceProblem finds the folder full and the job is
  // held.
  if (depth > kMaxFolderDepth) return ~0ULL >> 1;
  // closedir closes the descriptor fdopendir was given, so a duplicate is listed; `fd` stays open
  // for fstatat and openat, and the caller closes it.
  const int listFd = ::dup(fd);
  DIR* dir = listFd >= 0 ? ::fdopendir(listFd) : nullptr;
  if (!dir) {
    if (listFd >= 0) ::close(listFd);
    return 0;
  }
  unsigned long long total = 0;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    struct stat st {};
    if (::fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    // st_blocks is in 512-byte units, so this counts space taken on disk, not file lengths.
    total += static_cast<unsigned long long>(st.st_blocks) * 512;
    if (S_ISDIR(st.st_mode)) {
      // O_NOFOLLOW refuses a directory that was swapped for a link between fstatat and openat.
      const int sub = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (sub >= 0) {
        total += FolderBytes(sub, depth + 1);
        ::close(sub);
      }
    }
  }
  ::closedir(dir);
  return total;
}

// Why a remote user's job cannot be delivered for lack of space: the remote folder's file
// system keeps less than "RemoteFolderFreeMB" free, or the user's folder holds
// "RemoteUserFolderMB" already. Empty when there is room.
std::string SpaceProblem(const FolderHandle& base, const FolderHandle& folder,
                         const RemoteJobPolicy& policy) {
  const MachineLimits limits = ReadMachineLimits();
  struct statvfs fs {};
  if (::fstatvfs(base.Fd(), &fs) == 0) {
    // Available blocks times the fragment size. Example: 40 MB free with RemoteFolderFreeMB at 100
    // holds the job. When fstatvfs fails, only the folder's size is checked.
    const unsigned long long free = static_cast<unsigned long long>(fs.f_bavail) * fs.f_frsize;
    if (free < limits.remoteFolderFreeMB * kMB) {
      return "The file system of " + policy.folder + " has " + std::to_string(free / kMB) +
             " MB free, less than the " + std::to_string(limits.remoteFolderFreeMB) +
             " MB kept free (registry value RemoteFolderFreeMB).";
    }
  }
  const unsigned long long used = FolderBytes(folder.Fd(), 0);
  // ">=" means a folder already exactly at the limit refuses the next job.
  if (used >= limits.remoteUserFolderMB * kMB) {
    return "The folder " + folder.Path() + " holds " + std::to_string(used / kMB) +
           " MB, as much as a remote user's folder may hold (" +
           std::to_string(limits.remoteUserFolderMB) + " MB, registry value RemoteUserFolderMB).";
  }
  return {};
}

}  // namespace

RemoteJobPolicy ReadRemoteJobPolicy() {
  RemoteJobPolicy policy;
  // Only "hold", in any ASCII case, holds; any other text delivers.
  if (auto jobs = SettingOrEmpty(reg::kRemoteJobs)) {
    policy.hold = EqualsIgnoringAsciiCase(*jobs, "hold");
  }
  if (auto account = SettingOrEmpty(reg::kRemoteAccount)) policy.account = *account;
  if (auto folder = SettingOrEmpty(reg::kRemoteFolder)) {
    policy.folder = *folder;
    while (policy.folder.size() > 1 && policy.folder.back() == '/') policy.folder.pop_back();
  }
  return policy;
}

std::string RemoteFolderName(std::string_view remoteUser) {
  std::string whole = EscapedFolderName(remoteUser, std::string::npos);
  if (whole.size() <= kMaxFolderNameBytes) return whole;
  // Too long: the part that fits, then "~" (which the escaping never leaves bare, so a cut name
  // differs from every whole one) and a hash of the whole name, so two long names that start
  // alike still get folders of their own.
  unsigned char hash[32];
  // When the hash fails or yields fewer than 16 bytes, the result is "", which ChooseJobAccount
  // treats as a missing user name and holds the job.
  if (cupsHashData("sha2-256", remoteUser.data(), remoteUser.size(), hash, sizeof hash) < 16) {
    return {};
  }
  std::string suffix = "~";
  for (int i = 0; i < 16; ++i) AppendHexByte(suffix, hash[i], HexLetters::kLower);
  return EscapedFolderName(remoteUser, kMaxFolderNameBytes - suffix.size()) + suffix;
}

bool IsSystemAccount(const UserAccount& account, const std::string& loginDefs) {
  uid_t uidMin = kUsualUidMin;
  // UID_MIN is taken only as 1 to 9 decimal digits, so stoul cannot throw; any other text leaves
  // the default of 1000.
  if (std::optional<std::string> value = LoginDefsValue("UID_MIN", loginDefs);
      value && !value->empty() && value->size() < 10 &&
      value->find_first_not_of("0123456789") == std::string::npos) {
    uidMin = static_cast<uid_t>(std::stoul(*value));
  }
  // Example: with UID_MIN 500, uid 499 is a system account and uid 500 is not; uid 65534 is a
  // system account whatever UID_MIN says.
  return account.uid == 0 || account.uid < uidMin || account.uid == kOverflowUid;
}

std::optional<uid_t> AuthenticatedUid(const char* authUid) {
  // At most 10 digits, so the accumulation below cannot overflow unsigned long long.
  if (!authUid || !*authUid || std::strlen(authUid) > 10) return std::nullopt;
  unsigned long long value = 0;
  for (const char* p = authUid; *p; ++p) {
    if (*p < '0' || *p > '9') return std::nullopt;
    value = value * 10 + static_cast<unsigned>(*p - '0');
  }
  // Values of uid_t's all-ones value or above are refused; for example, "4294967296" fails with a
  // 32-bit uid_t.
  if (value >= static_cast<unsigned long long>(static_cast<uid_t>(-1))) return std::nullopt;
  return static_cast<uid_t>(value);
}

JobAccount ChooseJobAccount(std::string_view userName, std::optional<uid_t> authenticatedUid,
                            const RemoteJobPolicy& policy) {
  JobAccount result;
  const std::optional<UserAccount> own = LookupUserAccount(userName);
  const bool usable = own && !IsSystemAccount(*own);
  // The claimed name must resolve to exactly the uid cupsd authenticated; a mismatch or a missing
  // uid falls through to the policy.
  if (usable && authenticatedUid && *authenticatedUid == own->uid) {
    result.account = own;
    return result;
  }
  const std::string user = Quoted(userName);
  // A held job's reason tells apart three cases: an unauthenticated real user, a system account,
  // and an unknown name.
  if (policy.hold) {
    if (usable) {
      result.holdReason = "The job's user " + user +
                          " was not authenticated by CUPS, so the job does not act for that "
                          "account; the job is held.";
    } else if (own) {
      result.holdReason = "The job's user " + user +
                          " is a system account, which print jobs do not act for; the job is "
                          "held.";
    } else {
      result.holdReason =
          "The job's user " + user + " has no account on this computer; the job is held.";
    }
    return result;
  }
  const std::string held = "; the job of " + user + " is held.";
  const std::string folderName = RemoteFolderName(userName);
  if (folderName.empty()) {
    result.holdReason = "The job has no user name; the job is held.";
    return result;
  }
  const std::optional<UserAccount> service = LookupUserAccount(policy.account);
  if (!service) {
    result.holdReason = "The account " + Quoted(policy.account) +
                        " that delivers jobs of users without an account here does not exist" +
                        held;
    return result;
  }
  // A service account that resolves to uid 0 is refused even when it is named explicitly.
  if (service->uid == 0) {
    result.holdReason = "The account " + Quoted(policy.account) +
                        " that delivers jobs of users without an account here is root, which "
                        "is never used for them" +
                        held;
    return result;
  }
  try {
    // Only root and the service account can change what the folder names; the user's folder
    // is made new or entered without following a link.
    FolderHandle base = OpenTrustedFolder(policy.folder, service->uid);
    // Creates the user's folder when it is missing, owned by the service account with mode 0750;
    // failures are thrown as Error and turned into a hold reason below.
    FolderHandle folder = OpenOwnedFolderAt(base, folderName, service->uid, service->gid,
                                            kRemoteUserFolderMode, /*create=*/true);
    if (std::string full = SpaceProblem(base, folder, policy); !full.empty()) {
      result.holdReason = full + " The job of " + user + " is held.";
      return result;
    }
    result.remote = RemoteDelivery{std::string(userName), folder.Path()};
  } catch (const Error& e) {
    result.holdReason = "The folder for jobs of users without an account here is not available: " +
                        e.Description() + " The job of " + user + " is held.";
    return result;
  }
  // Reached only when the folder was opened and has room, so `remote` and `account` are set
  // together.
  result.account = service;
  return result;
}

}  // namespace nimbra
