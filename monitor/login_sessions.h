#pragma once
// The user's login sessions as systemd-logind records them: which sessions a user has, which
// one is active and graphical, and which session a process belongs to. logind keeps this state
// in files below /run/systemd (users/<uid>, sessions/<id>) and puts each session's processes
// in a control group named session-<id>.scope; these are read directly, so the backend needs no
// library or bus connection, and on a system without logind the files are simply absent.
#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace nimbra {

inline constexpr const char* kLoginStateFolder = "/run/systemd";

struct LoginSession {
  std::string id;
  bool active = false;  // the session in the foreground of its seat
  std::string type;     // "x11", "wayland", "mir", "tty", "unspecified", ...
  std::string display;  // the X11 display of an x11 session (":0"), else ""
  std::string state;    // "online", "active", "closing"
  bool Graphical() const { return type == "x11" || type == "wayland" || type == "mir"; }
};

// The sessions logind records for `uid` below `stateFolder`, each read from its own file;
// nullopt when logind records no session of the user (no logind, or the user is not logged in
// through it). Files are opened without following links and must be root's regular files.
std::optional<std::vector<LoginSession>> LoginSessionsOf(
    uid_t uid, const std::string& stateFolder = kLoginStateFolder);

// The session a job of the user is shown in: of the graphical sessions that are not closing,
// the active one, else the one logind names as the user's display session, else the first;
// nullopt when the user has no graphical session.
std::optional<LoginSession> ChooseGraphicalSession(
    const std::vector<LoginSession>& sessions, uid_t uid,
    const std::string& stateFolder = kLoginStateFolder);

// The logind session of the process whose /proc folder is `procFolder` (from its control
// group "session-<id>.scope"), "" when it belongs to none.
std::string SessionOfProcess(const std::string& procFolder);

}  // namespace nimbra
