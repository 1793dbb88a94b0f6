/*
 * Builds a private test world and runs programs inside it: the Sandbox constructor points HOME,
 * XDG_CONFIG_HOME, TMPDIR and the NIMBRA_* variables at fresh folders under a scratch folder, then
 * caches the data and temporary folders before GiveTo can hand the tree to another user.
 * RunProgramAndWait forks and execs a program with its standard output and error captured in
 * numbered files, optionally as another user. RunGuiProgram adds leak-checker quieting and, for
 * another user, an installed copy of gui. The remaining helpers read files, run shell commands
 * through popen with single-quoted paths, and query PDFs with pdfinfo and pdftotext.
 */
#include "sandbox_support.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "platform/text_encoding.h"
#include "settings/folders.h"
#include "settings/localisation.h"
#include "settings/log.h"
#include "settings/settings_file_names.h"
#include "tests/support/installed_gui.h"

extern char** environ;

namespace nimbra::test {
namespace fs = std::filesystem;

namespace {

std::string MakeFolder(const std::string& path) {
  fs::create_directories(path);
  return path;
}

}  // namespace

Sandbox::Sandbox() {
  root = scratch_.Path();
  home = MakeFolder(root + "/home");
  config = MakeFolder(root + "/config");
  tmp = MakeFolder(root + "/tmp");
  app = MakeFolder(root + "/app");
  out = MakeFolder(root + "/out");
  registry = root + "/registry.reg";
  // The environment is process-wide and overwritten, so later Folders lookups and every child of
  // RunProgramAndWait, which copies environ, see the sandbox folders.
  setenv("HOME", home.c_str(), 1);
  setenv("XDG_CONFIG_HOME", config.c_str(), 1);
  setenv("TMPDIR", tmp.c_str(), 1);
  setenv("NIMBRA_SPOOL_FOLDER", tmp.c_str(), 1);
  setenv("NIMBRA_APP_FOLDER", app.c_str(), 1);
  setenv("NIMBRA_REGISTRY", registry.c_str(), 1);
  // Taken once: after GiveTo the folders belong to another user, and this process would no
  // longer accept them as its own.
  dataFolder_ = folders_.DataFolder();
  tempFolder_ = folders_.UserTempFolder();
}

// The folder itself goes with scratch_, after this.
Sandbox::~Sandbox() = default;

std::string Sandbox::DataFolder() const { return dataFolder_; }
std::string Sandbox::TempFolder() const { return tempFolder_; }
// Session "s1" gives "<temp>/s1_printer.log"; an empty id gives "<temp>/_printer.log".
std::string Sandbox::LogFile(const std::string& sessionId) const {
  return TempFolder() + "/" + sessionId + "_printer.log";
}

void Sandbox::WriteSettings(const std::vector<std::pair<std::string, std::string>>& values,
                            const std::string& printer, const std::string& base) const {
  // Opened for output, so an existing file for the same base and printer is replaced rather than
  // appended to; binary keeps line ends as plain "\n".
  std::ofstream f(DataFolder() + "/" + SettingsFileName(base, printer, true), std::ios::binary);
  f << "[PDF Printer]\n";
  for (const auto& [k, v] : values) f << k << "=" << v << "\n";
}

void Sandbox::GiveTo(uid_t uid, gid_t gid) const {
  std::error_code ec;
  // The root is changed first because the recursive iterator yields only entries below it; lchown
  // changes a symlink itself, not its target. An iteration error ends the loop through ec, while a
  // failed chown throws.
  if (chown(root.c_str(), uid, gid) != 0) throw std::runtime_error("chown failed");
  for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::end(it);
       it.increment(ec)) {
    if (lchown(it->path().c_str(), uid, gid) != 0) throw std::runtime_error("chown failed");
  }
}

std::string GuiProgram() { return std::string(NIMBRA_BINARY_DIR) + "/gui/ui/gui"; }

ProgramResult RunProgramAndWait(const std::string& program, const std::vector<std::string>& args,
                                const std::string& scratchFolder, const RunOptions& options) {
  // Everything the child needs is prepared before fork: after it, only exec-safe calls.
  std::map<std::string, std::string> env;
  // Entries without '=' are skipped; the map lets options override or remove names and orders the
  // final envp by name.
  for (char** e = environ; *e; ++e) {
    std::string entry = *e;
    auto eq = entry.find('=');
    if (eq != std::string::npos) env[entry.substr(0, eq)] = entry.substr(eq + 1);
  }
  for (const auto& [k, v] : options.environment) {
    // An empty value removes the variable, so a variable cannot be passed as set but empty.
    if (v.empty()) {
      env.erase(k);
    } else {
      env[k] = v;
    }
  }
  // envp and argv point into these strings through data(), so the strings must live until execve.
  std::vector<std::string> envText;
  for (const auto& [k, v] : env) envText.push_back(k + "=" + v);
  std::vector<char*> envp;
  for (auto& s : envText) envp.push_back(s.data());
  envp.push_back(nullptr);
  std::vector<std::string> argText = {program};
  argText.insert(argText.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& s : argText) argv.push_back(s.data());
  argv.push_back(nullptr);

  // Each call in the process gets distinct names: the second call writes run2.out and run2.err.
  static int counter = 0;
  const std::string base = scratchFolder + "/run" + std::to_string(++counter);
  const std::string outPath = base + ".out", errPath = base + ".err";
  // The child's dup2 copies onto descriptors 0 to 2 do not carry O_CLOEXEC, so only the standard
  // streams reach the executed program.
  int outFd = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  int errFd = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  int nullFd = open("/dev/null", O_RDWR | O_CLOEXEC);

  pid_t pid = fork();
  if (pid == 0) {
    dup2(nullFd, 0);
    dup2(outFd, 1);
    // With errorsDiscarded the run<N>.err file is created but stays empty.
    dup2(options.errorsDiscarded ? nullFd : errFd, 2);
    if (options.user) {
      // Groups are dropped and the gid set before setuid, because after the uid change the process
      // may no longer change its groups; 126 marks this failure apart from 127 for a failed
      // execve.
      if (setgroups(0, nullptr) != 0 || setgid(options.user->second) != 0 ||
          setuid(options.user->first) != 0) {
        _exit(126);
      }
      // The test's own working folder lies in the build folder, which the other user may not
      // be able to enter; the programs the run starts inherit the working folder.
      if (chdir(scratchFolder.c_str()) != 0) _exit(126);
    }
    execve(program.c_str(), argv.data(), envp.data());
    _exit(127);
  }
  close(outFd);
  close(errFd);
  close(nullFd);
  ProgramResult result;
  int status = 0;
  // waitpid is retried only while a signal interrupts it.
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // When a signal ends the child, exitCode keeps -1 and signal holds the signal number.
  if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  // Read only after the child is reaped, so its output files are complete.
  result.stdOut = ReadAll(outPath);
  result.stdErr = ReadAll(errPath);
  return result;
}

ProgramResult RunGuiProgram(const std::vector<std::string>& args, const Sandbox& sandbox,
                            const RunOptions& options) {
  RunOptions withOptions = options;
  // Under the leak checker, the report of the suppressions it used would land in the standard
  // error the tests compare.
  if (!withOptions.environment.count("LSAN_OPTIONS")) {
    // "detect_leaks=1" becomes "detect_leaks=1:print_suppressions=0"; an unset or empty variable
    // gives "print_suppressions=0". A value the caller put in options is left as given.
    const char* lsan = std::getenv("LSAN_OPTIONS");
    withOptions.environment["LSAN_OPTIONS"] =
        std::string(lsan && *lsan ? std::string(lsan) + ":" : "") + "print_suppressions=0";
  }
  std::string program = GuiProgram();
  if (options.user) {
    // The other user may not be able to enter the build folder; the sandbox's application
    // folder, as an installation would hold it, is theirs to reach.
    if (!test_support::InstallGui(sandbox.app)) {
      throw std::runtime_error("cannot lay out gui in " + sandbox.app);
    }
    program = sandbox.app + "/gui";
  }
  // sandbox.root receives the output files and, for another user, is the working folder; after
  // GiveTo that user owns it.
  return RunProgramAndWait(program, args, sandbox.root, withOptions);
}

std::string CommandOutput(const std::string& commandLine) {
  std::string out;
  // Runs through /bin/sh; only standard output is collected, and the exit status is discarded by
  // pclose.
  FILE* p = popen(commandLine.c_str(), "r");
  if (!p) return out;
  std::array<char, 4096> buffer;
  std::size_t n;
  while ((n = fread(buffer.data(), 1, buffer.size(), p)) > 0) out.append(buffer.data(), n);
  pclose(p);
  return out;
}

// Each embedded quote becomes '\'' (close, escaped quote, reopen), so "it's" becomes 'it'\''s';
// nothing else is special inside single quotes for /bin/sh.
std::string Quoted(const std::string& path) {
  std::string out = "'";
  for (char c : path) {
    if (c == '\'') {
      out += "'\\''";
    } else {
      out += c;
    }
  }
  return out + "'";
}

// A missing file leaves the stream empty, so the result is "".
std::string ReadAll(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

std::string ReadStatusFile(const std::string& path) { return Utf16LeToUtf8(ReadAll(path)); }

bool Exists(const std::string& path) {
  std::error_code ec;
  return fs::exists(path, ec);
}

std::string PdfInfoField(const std::string& pdf, const std::string& field,
                         const std::string& password) {
  // -enc UTF-8 lets non-ASCII titles compare with UTF-8 strings; standard error is dropped, so an
  // unreadable file yields "".
  std::string cmd = "pdfinfo -enc UTF-8 ";
  if (!password.empty()) cmd += "-opw " + Quoted(password) + " ";
  std::string info = CommandOutput(cmd + Quoted(pdf) + " 2>/dev/null");
  std::istringstream lines(info);
  std::string line;
  const std::string prefix = field + ":";
  while (std::getline(lines, line)) {
    // rfind at 0 tests for a prefix; only the first matching line counts, and its leading spaces
    // go: "Pages:     3" gives "3".
    if (line.rfind(prefix, 0) == 0) {
      std::string value = line.substr(prefix.size());
      value.erase(0, value.find_first_not_of(' '));
      return value;
    }
  }
  return {};
}

std::string PdfText(const std::string& pdf) {
  return CommandOutput("pdftotext " + Quoted(pdf) + " - 2>/dev/null");
}

int WaitForLines(const std::string& path, int lines, int limitMs) {
  auto count = [&] {
    std::string text = ReadAll(path);
    int n = 0;
    // Counts newline characters, so a last line without one is not counted.
    for (char c : text) n += c == '\n';
    return n;
  };
  // The file is re-read every 20 ms; with limitMs 5000 there are at most 250 waits, and a short
  // count is still returned after the limit.
  for (int waited = 0; count() < lines && waited < limitMs; waited += 20) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return count();
}

std::optional<std::pair<uid_t, gid_t>> NobodyUser() {
  // getpwnam returns static storage, so the ids are copied out at once.
  struct passwd* pw = getpwnam("nobody");
  if (!pw) return std::nullopt;
  return std::make_pair(pw->pw_uid, pw->pw_gid);
}

}  // namespace nimbra::test
