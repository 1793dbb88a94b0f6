#pragma once
// The user a thread of the monitor works for (the job's user), the stand-in for the spooler
// thread's impersonation: the backend names the job's user before it calls the table, and the
// monitor acts for that user: files in the work area are made with the user's file-system
// identity, gui runs as that user with an environment built for that user.
#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nimbra {

struct UserAccount {
  std::string name;
  uid_t uid = 0;
  gid_t gid = 0;
  std::string home;
  std::string shell;
};

// A job whose user has no account here, or one that print jobs never act for, runs as the
// installation's service account and is delivered into that user's own folder.
struct RemoteDelivery {
  std::string userName;  // the job's user as the spooler names it
  std::string folder;    // that user's folder (absolute, no trailing "/")
};

// The passwd entry of `name`; nullopt when there is none.
std::optional<UserAccount> LookupUserAccount(std::string_view name);
// The passwd entry of the process's real user (name "" when it has none).
UserAccount ProcessUserAccount();

// The calling thread's client user: the one set by ClientScope, else the process's user.
UserAccount ClientUser();

// The calling thread's remote delivery (set by ClientScope); nullopt for a job of the client
// user itself.
std::optional<RemoteDelivery> ClientRemoteDelivery();

// Makes `user` the client of the calling thread for the scope's life (nested scopes restore);
// with `remote`, the client acts as service account for that remote user.
class ClientScope {
 public:
  explicit ClientScope(UserAccount user, std::optional<RemoteDelivery> remote = std::nullopt);
  ~ClientScope();
  ClientScope(const ClientScope&) = delete;
  ClientScope& operator=(const ClientScope&) = delete;

 private:
  std::optional<UserAccount> previous_;
  std::optional<RemoteDelivery> previousRemote_;
};

// While alive, file-system access of the calling thread is checked as the client user (its
// uid, gid and groups): files it creates belong to the user, and it can open only what the user
// can. Changes only the calling thread; a no-op when the process is not root or the client is
// the process's own user. Active() is false when the switch could not be made, in which case
// callers must not touch the user's files.
class ImpersonationScope {
 public:
  ImpersonationScope();
  ~ImpersonationScope();
  ImpersonationScope(const ImpersonationScope&) = delete;
  ImpersonationScope& operator=(const ImpersonationScope&) = delete;
  bool Active() const { return active_; }

 private:
  bool switched_ = false;
  bool active_ = true;
  uid_t savedFsUid_ = 0;
  gid_t savedFsGid_ = 0;
  std::vector<gid_t> savedGroups_;
};

// The environment gui gets as `user` ("NAME=value" entries), built afresh and never inherited:
// HOME, USER, LOGNAME, SHELL and PATH from the passwd entry and a fixed search path; LANG and
// TMPDIR and XDG_CONFIG_HOME when the user's session has them; and, when the user has a
// graphical session, its DISPLAY, WAYLAND_DISPLAY, XDG_RUNTIME_DIR, DBUS_SESSION_BUS_ADDRESS and
// XAUTHORITY. Without
// `withSession` nothing of any session is taken (LANG is C.UTF-8).
// `sessionSource`, when given, receives how the session was found.
std::vector<std::string> UserEnvironmentBlock(const UserAccount& user, bool withSession = true,
                                              std::string* sessionSource = nullptr);

// The session variables of `uid`'s graphical session (DISPLAY, WAYLAND_DISPLAY, XAUTHORITY,
// the bus, LANG, TMPDIR, XDG_CONFIG_HOME), completed with the user's runtime folder
// /run/user/<uid> and its bus socket when they exist.
// Where systemd-logind records sessions of the user, the session is the user's active
// graphical one (login_sessions.h), and its variables come from a process of that session (or,
// failing that, a process of the user that belongs to no session, on the same X11 display);
// a user logged in only without graphics gets no display. Where logind records nothing of the
// user, the first of the user's processes (by process id) that has DISPLAY or WAYLAND_DISPLAY.
// `procRoot` is /proc and `loginState` logind's state folder except in tests; `source`, when
// given, receives how the session was found (for the log).
std::vector<std::string> SessionEnvironment(uid_t uid, const std::string& procRoot = "/proc",
                                            const std::string& loginState = "/run/systemd",
                                            std::string* source = nullptr);

// The file-creation mask gui runs with, as a login of the user would get it: the UMASK of the
// system's login definitions (`loginDefs`, /etc/login.defs except in tests), else 022. cupsd
// gives its backends a mask of 077, which would make every delivered document private.
mode_t LoginUmask(const std::string& loginDefs = "/etc/login.defs");

// The first value of `key` in the system's login definitions (`loginDefs`); nullopt when the
// key is missing or the file unreadable.
std::optional<std::string> LoginDefsValue(std::string_view key,
                                          const std::string& loginDefs = "/etc/login.defs");

// The value of `name` in an environment block; nullopt when absent. Names compare exactly.
std::optional<std::string> EnvironmentValue(const std::vector<std::string>& block,
                                            std::string_view name);

}  // namespace nimbra
