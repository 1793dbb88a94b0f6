#pragma once
// The folders the program works in (per-user data folder, per-user temporary folder, the
// application folder's fallbacks, a few folders of the desktop), and the system's registry key
// from which administrators can move them.
//
// Data folder candidates, first that exists or can be created wins:
//   1. $XDG_CONFIG_HOME (else $HOME/.config) + "/Varnell inc./PDF Printer"
//   2. $HOME + "/Varnell inc./PDF Printer"
//   3. registry value "USERDATA" as it stands (one trailing "/" removed)
//   4. application folder + "/data"
// The temporary folder (the work area: spool files, job files, run logs) is
// SpoolFolder() + "/<uid>", with no other candidate; see UserTempFolderFor.
// A Folders object computes both once and keeps them; an empty result (nothing worked) is not
// kept, so a later call tries again. Each run (gui's run, a settings object, a tool) owns one
// and hands it, or the folder it computed, to what needs it.
#include <sys/types.h>

#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nimbra {

// "Varnell inc." and "PDF Printer": the names in the folder paths and the registry key.
std::string CompanyName();
std::string ProductFolderName();
// HKEY_LOCAL_MACHINE\SOFTWARE\Varnell inc.\PDF Printer\Settings (only "\" in the names would
// be replaced, by "_").
inline constexpr std::string_view kSettingsRegistryKey =
    "HKEY_LOCAL_MACHINE\\SOFTWARE\\Varnell inc.\\PDF Printer\\Settings";

// Names of the values under kSettingsRegistryKey.
namespace reg {
inline constexpr std::string_view kAppFolder = "AppFolder";
inline constexpr std::string_view kLogFolder = "LogFolder";
inline constexpr std::string_view kUserData = "USERDATA";
inline constexpr std::string_view kGhostscriptFolder = "ghostscriptfolder";
}  // namespace reg

// base without one trailing "/", then "/" + cleaned company name + "/" + cleaned product
// folder name (cleaned: the file-name encoder in underscore form).
std::string WithFolderSuffix(std::string_view base);

// Whose temporary folder to compute: the monitor, running as root, computes it for the job's
// user; gui computes it for itself.
struct UserIdentity {
  uid_t uid = 0;
  gid_t gid = 0;
  std::string home;
};
// The calling process's user: real uid/gid, $HOME (else the passwd entry).
UserIdentity CurrentUserIdentity();
// The passwd entry of `userName` (uid, gid, home). nullopt when unknown.
std::optional<UserIdentity> UserIdentityForName(std::string_view userName);

// The folder below which every user has a work area; the installation creates it, owned by root
// and writable by root only, so no user can create, replace or redirect another user's folder.
inline constexpr std::string_view kDefaultSpoolFolder = "/var/spool/nimbra-creator";
// $NIMBRA_SPOOL_FOLDER when set to an absolute path (tests, a build that is not installed; the
// backend passes it on to gui), else kDefaultSpoolFolder. No trailing "/".
std::string SpoolFolder();

// The work area of `user`: SpoolFolder() + "/" + uid (no trailing "/"). Never cached. The spool
// folder must be reachable from "/" through real folders that only root (or the user) can
// change (OpenTrustedFolder); the user's folder is made when missing (only root can, for any
// user; the backend does it for the first job), must be a real folder owned by the user, and is
// given mode 0700. Every step works on descriptors opened without following links. There is no
// fallback: when the folder cannot be had, an Error names the cause ("The work area of user
// <uid> is not available. ...").
std::string UserTempFolderFor(const UserIdentity& user);

// The data and temporary folders of the calling process's user, each computed on first use and
// kept for the object's life; a result of "" is not kept, so the next call tries again (a folder
// may have become available). Safe to use from several threads (the job's and the windows').
class Folders {
 public:
  Folders() = default;
  Folders(const Folders&) = delete;
  Folders& operator=(const Folders&) = delete;

  // The per-user data folder (no trailing "/"), created if needed, or "". Throws the
  // folder-creation error when creating a candidate fails with an error.
  std::string DataFolder();
  // UserTempFolderFor(CurrentUserIdentity()); "" when it failed, with the cause in
  // UserTempFolderProblem().
  std::string UserTempFolder();
  std::string UserTempFolderProblem();

 private:
  std::mutex mutex_;
  std::string dataFolder_;
  std::string tempFolder_;
  std::string tempFolderProblem_;
};

// The string value `name` under kSettingsRegistryKey, or "" (missing value, no registry).
std::string SettingsRegistryValue(std::string_view name);

// True when `path` is an existing folder after the call; with `create`, a missing folder is
// first created with all missing parents (MkDirRecurse; its errors are thrown).
bool EnsureFolder(const std::string& path, bool create);

// A job of a user who has no account here (typically printed on another computer) runs as the
// installation's service account; the backend names that user and the user's own folder in
// these variables. For such a job the user's folder is the desktop and the documents folder,
// so the output goes there unless the service account's settings say otherwise.
inline constexpr std::string_view kRemoteUserVariable = "NIMBRA_REMOTE_USER";
inline constexpr std::string_view kRemoteFolderVariable = "NIMBRA_REMOTE_FOLDER";
struct RemoteJobUser {
  std::string name;        // the job's user as the spooler named it
  std::string folder;      // the user's folder (absolute, no trailing "/")
  std::string folderName;  // its last part: the name in file-name-safe form
};
// The remote user of this process's job; nullopt unless both variables are set and the folder
// is an absolute path.
std::optional<RemoteJobUser> RemoteJobUserFromEnvironment();

// Special-folder identifiers (the numbering callers and settings use).
enum SpecialFolderId : int { kDesktop = 0, kDocuments = 5, kFonts = 20 };
// The folder (no trailing "/") or "" when unknown. Desktop and documents are the remote user's
// folder for a remote user's job (RemoteJobUserFromEnvironment), else the XDG user dirs
// as xdg-user-dir resolves them ($XDG_CONFIG_HOME or ~/.config, file user-dirs.dirs), falling
// back to $HOME/Desktop and $HOME; fonts is FontsFolder(). Never creates a folder.
std::string SpecialFolder(int id);
// fontconfig's font folders that exist, in fontconfig's order.
std::vector<std::string> FontFolders();
// The first of FontFolders(), or "".
std::string FontsFolder();

}  // namespace nimbra
