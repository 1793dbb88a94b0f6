#include "monitor/remote_jobs.h"

#include <cstdio>

#include "monitor/monitor_log.h"
#include "platform/error.h"
#include "platform/private_folder.h"
#include "platform/text_encoding.h"

namespace nimbra {
namespace {

constexpr std::size_t kMaxFolderNameBytes = 255;
constexpr uid_t kOverflowUid = 65534;
constexpr uid_t kUsualUidMin = 1000;
constexpr mode_t kRemoteUserFolderMode = 0750;

// Characters beyond ASCII that show nothing or change how the text around them shows.
bool Invisible(char32_t code) {
  return code < 0xA0 || code == 0xAD || (code >= 0x200B && code <= 0x200F) ||
         (code >= 0x2028 && code <= 0x202E) || (code >= 0x2060 && code <= 0x206F) ||
         code == 0xFEFF || (code >= 0xFFF0 && code <= 0xFFFF);
}

bool KeptAscii(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '_' || c == '@' || c == '+';
}

void AppendEscape(std::string& out, unsigned char byte) {
  char escape[4];
  std::snprintf(escape, sizeof escape, "%%%02X", byte);
  out += escape;
}

std::optional<std::string> SettingOrEmpty(std::string_view name) {
  std::optional<std::string> value = ReadSettingValue(name);
  if (value && value->empty()) return std::nullopt;
  return value;
}

std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

}  // namespace

RemoteJobPolicy ReadRemoteJobPolicy() {
  RemoteJobPolicy policy;
  if (auto jobs = SettingOrEmpty(reg::kRemoteJobs)) {
    std::string lower;
    for (char c : *jobs) lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    policy.hold = lower == "hold";
  }
  if (auto account = SettingOrEmpty(reg::kRemoteAccount)) policy.account = *account;
  if (auto folder = SettingOrEmpty(reg::kRemoteFolder)) {
    policy.folder = *folder;
    while (policy.folder.size() > 1 && policy.folder.back() == '/') policy.folder.pop_back();
  }
  return policy;
}

std::string RemoteFolderName(std::string_view remoteUser) {
  std::string out;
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
      AppendEscape(unit, static_cast<unsigned char>(c));
    }
    if (out.size() + unit.size() > kMaxFolderNameBytes) break;
    out += unit;
    i += used;
  }
  return out;
}

bool IsSystemAccount(const UserAccount& account, const std::string& loginDefs) {
  uid_t uidMin = kUsualUidMin;
  if (std::optional<std::string> value = LoginDefsValue("UID_MIN", loginDefs);
      value && !value->empty() && value->size() < 10 &&
      value->find_first_not_of("0123456789") == std::string::npos) {
    uidMin = static_cast<uid_t>(std::stoul(*value));
  }
  return account.uid == 0 || account.uid < uidMin || account.uid == kOverflowUid;
}

JobAccount ChooseJobAccount(std::string_view userName, const RemoteJobPolicy& policy) {
  JobAccount result;
  const std::optional<UserAccount> own = LookupUserAccount(userName);
  if (own && !IsSystemAccount(*own)) {
    result.account = own;
    return result;
  }
  const std::string user = Quoted(userName);
  if (policy.hold) {
    result.holdReason =
        own ? "The job's user " + user +
                  " is a system account, which print jobs do not act for; the "
                  "job is held."
            : "The job's user " + user + " has no account on this computer; the job is held.";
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
    FolderHandle folder = OpenOwnedFolderAt(base, folderName, service->uid, service->gid,
                                            kRemoteUserFolderMode, /*create=*/true);
    result.remote = RemoteDelivery{std::string(userName), folder.Path()};
  } catch (const Error& e) {
    result.holdReason = "The folder for jobs of users without an account here is not available: " +
                        e.Description() + " The job of " + user + " is held.";
    return result;
  }
  result.account = service;
  return result;
}

}  // namespace nimbra
