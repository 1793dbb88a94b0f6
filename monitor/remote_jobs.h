#pragma once
// Whom the backend acts for. A job's user name is only what the client claims (any local user can
// print with `lp -U <someone>`, any computer on the network with any name). It selects a local
// account only when cupsd authenticated the job's user as exactly that account: cupsd then hands
// the backend that account's uid as AUTH_UID (from the kernel's peer credentials of a client on
// its local socket, or a Kerberos login), which no client can put into a job. Root and the
// system accounts are never acted for. Every other job (unauthenticated, typically one from
// another computer) is either held or delivered by the installation's service account into a
// folder of its own for that user name, as the registry's settings say:
//
//   "RemoteJobs"    "deliver" (default) or "hold"
//   "RemoteAccount" the service account, default "nimbra-creator" (never root)
//   "RemoteFolder"  the folder of the remote users' folders, default
//                   "/var/lib/nimbra-creator/remote" (set by the build, NIMBRA_DEFAULT_REMOTE_FOLDER)
#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>

#include "monitor/user_account.h"

namespace nimbra {

namespace reg {
inline constexpr std::string_view kRemoteJobs = "RemoteJobs";
inline constexpr std::string_view kRemoteAccount = "RemoteAccount";
inline constexpr std::string_view kRemoteFolder = "RemoteFolder";
}  // namespace reg

inline constexpr std::string_view kDefaultRemoteAccount = NIMBRA_DEFAULT_REMOTE_ACCOUNT;
inline constexpr std::string_view kDefaultRemoteFolder = NIMBRA_DEFAULT_REMOTE_FOLDER;

struct RemoteJobPolicy {
  bool hold = false;
  std::string account{kDefaultRemoteAccount};
  std::string folder{kDefaultRemoteFolder};
};
// The registry's values, the defaults for missing or empty ones; "RemoteJobs" is "hold" in any
// case to hold, anything else delivers.
RemoteJobPolicy ReadRemoteJobPolicy();

// The folder name of a remote user name: ASCII letters and digits, "-", "_", "@", "+" and the
// characters beyond ASCII that are visible (valid UTF-8, not a control or formatting character)
// stay; a blank stays between other characters; a "." stays when it is neither first nor last
// and does not follow another "."; every other byte becomes "%" and two upper-case hexadecimal
// digits ("%" itself too, so different names never give the same folder). The result is never
// "", ".", "..", holds no "/" and no control character. A result longer than 255 bytes is cut
// (never inside an escape or a character) to leave room for "~" and 32 hexadecimal digits of
// the whole name's SHA-256, so long names that start alike still get folders of their own. An
// empty name gives "".
std::string RemoteFolderName(std::string_view remoteUser);

// True for accounts that print jobs never act for: root (uid 0), the system accounts (uid below
// UID_MIN of the login definitions, else 1000) and the overflow account nobody (uid 65534).
bool IsSystemAccount(const UserAccount& account, const std::string& loginDefs = "/etc/login.defs");

// What the backend does for a job's user.
struct JobAccount {
  // The account the job runs as (the user's own, or the service account); empty when held.
  std::optional<UserAccount> account;
  // Set when the service account delivers for a remote user.
  std::optional<RemoteDelivery> remote;
  // Why the job is held (when there is no account).
  std::string holdReason;
};

// The uid in the value of AUTH_UID that cupsd gives the backend; nothing when the variable is
// missing or not a plain decimal number.
std::optional<uid_t> AuthenticatedUid(const char* authUid);

// Chooses the account for `userName`: its own when it has a local account that is not a system
// account and `authenticatedUid` is that account's uid; else, by the policy, held, or the service
// account with the user's folder in the remote folder (made when missing, owned by the service
// account, mode 0750; every folder on the way opened without following links and checked like the
// work areas). Run as root.
JobAccount ChooseJobAccount(std::string_view userName, std::optional<uid_t> authenticatedUid,
                            const RemoteJobPolicy& policy);

}  // namespace nimbra
