#include "monitor/login_sessions.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>

namespace nimbra {
namespace {

// "KEY=value" lines of one of logind's state files; values may be quoted. Only root's regular
// files count: the folder is root's, but a stray link or another owner means it is not
// logind's record.
std::optional<std::vector<std::pair<std::string, std::string>>> ReadStateFile(
    const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  std::string text;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == 0) {
    char buffer[4096];
    ssize_t got;
    while ((got = ::read(fd, buffer, sizeof buffer)) > 0 && text.size() < 65536) {
      text.append(buffer, static_cast<size_t>(got));
    }
  } else {
    ::close(fd);
    return std::nullopt;
  }
  ::close(fd);
  std::vector<std::pair<std::string, std::string>> entries;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    const size_t equals = line.find('=');
    if (line.empty() || line[0] == '#' || equals == std::string::npos) continue;
    std::string value = line.substr(equals + 1);
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
      value = value.substr(1, value.size() - 2);
    }
    entries.emplace_back(line.substr(0, equals), value);
  }
  return entries;
}

std::string ValueOf(const std::vector<std::pair<std::string, std::string>>& entries,
                    const std::string& key) {
  for (const auto& [name, value] : entries) {
    if (name == key) return value;
  }
  return {};
}

// A session id is a short word of letters and digits; anything else is not looked up as a file.
bool PlainId(const std::string& id) {
  return !id.empty() && id.size() < 64 && std::all_of(id.begin(), id.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  });
}

}  // namespace

std::optional<std::vector<LoginSession>> LoginSessionsOf(uid_t uid,
                                                         const std::string& stateFolder) {
  const auto user = ReadStateFile(stateFolder + "/users/" + std::to_string(uid));
  if (!user) return std::nullopt;
  std::vector<LoginSession> sessions;
  std::istringstream ids(ValueOf(*user, "SESSIONS"));
  std::string id;
  while (ids >> id) {
    if (!PlainId(id)) continue;
    const auto file = ReadStateFile(stateFolder + "/sessions/" + id);
    // A session is the user's only when its own record says so.
    if (!file || ValueOf(*file, "UID") != std::to_string(uid)) continue;
    LoginSession session;
    session.id = id;
    session.active = ValueOf(*file, "ACTIVE") == "1";
    session.type = ValueOf(*file, "TYPE");
    session.display = ValueOf(*file, "DISPLAY");
    session.state = ValueOf(*file, "STATE");
    sessions.push_back(std::move(session));
  }
  if (sessions.empty()) return std::nullopt;
  return sessions;
}

std::optional<LoginSession> ChooseGraphicalSession(const std::vector<LoginSession>& sessions,
                                                   uid_t uid, const std::string& stateFolder) {
  std::vector<const LoginSession*> graphical;
  for (const LoginSession& session : sessions) {
    if (session.Graphical() && session.state != "closing") graphical.push_back(&session);
  }
  if (graphical.empty()) return std::nullopt;
  for (const LoginSession* session : graphical) {
    if (session->active) return *session;
  }
  // None in the foreground (the person switched to another user's session): the one logind
  // names as the user's display session.
  std::string primary;
  if (const auto user = ReadStateFile(stateFolder + "/users/" + std::to_string(uid))) {
    primary = ValueOf(*user, "DISPLAY");
  }
  for (const LoginSession* session : graphical) {
    if (session->id == primary) return *session;
  }
  return *graphical.front();
}

std::string SessionOfProcess(const std::string& procFolder) {
  std::ifstream in(procFolder + "/cgroup");
  std::string line;
  while (std::getline(in, line)) {
    const size_t start = line.rfind("/session-");
    if (start == std::string::npos) continue;
    const size_t end = line.find(".scope", start);
    if (end == std::string::npos) continue;
    std::string id = line.substr(start + 9, end - start - 9);
    if (PlainId(id)) return id;
  }
  return {};
}

}  // namespace nimbra
