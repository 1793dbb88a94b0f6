/*
 * Drives a private cupsd through private_cupsd.sh and the CUPS command-line tools, each run
 * through a shell. Every argument taken from a caller goes through Quote, except PrintOn's
 * options. Results are read back by matching text in the tools' output. A PrivateCups keeps its
 * folder and socket path: the constructor starts cupsd, the destructor stops it, and each lp and
 * lpstat call is pointed at that socket through CUPS_SERVER.
 */
#include "tests/monitor/cups_support.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <regex>
#include <sstream>

#include "monitor/user_account.h"
#include "tests/monitor/monitor_support.h"

namespace nimbra::test {
namespace {

const std::string kScript = std::string(NIMBRA_TEST_DATA) + "/../monitor/private_cupsd.sh";

// Single-quotes text for sh, turning each embedded quote into '\'' (close the quote, escaped
// quote, reopen it), so it's becomes 'it'\''s'.
std::string Quote(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

}  // namespace

// Reads the pipe in 4096-byte chunks until EOF. It returns an empty string if popen fails, and
// captures stderr only when the command itself adds 2>&1.
std::string ShellOutput(const std::string& command) {
  std::string out;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[4096];
    std::size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, got);
    ::pclose(pipe);
  }
  return out;
}

PrivateCups::PrivateCups(const ScratchFolder& scratch, const std::string& backend,
                         const std::string& registry, int port)
    : folder_(scratch / "cups") {
  ::mkdir(folder_.c_str(), 0755);
  // The port is passed to the script as NIMBRA_CUPS_PORT only when it is positive. Success is
  // judged by the script's output naming the socket path. On failure that output goes to stderr,
  // ok_ stays false and no queue is added.
  std::string out = ShellOutput((port > 0 ? "NIMBRA_CUPS_PORT=" + std::to_string(port) + " " : "") +
                                kScript + " start " + Quote(folder_) + " " + Quote(backend) + " " +
                                Quote(registry) + " 2>&1");
  socket_ = folder_ + "/cups.sock";
  if (out.find(socket_) == std::string::npos) {
    std::fprintf(stderr, "cupsd: %s\n", out.c_str());
    return;
  }
  // ok_ becomes true only when adding the queue with the URI tvpdf29:/TVPDF29 exits with 0.
  ok_ = Shell(kScript + " queue " + Quote(folder_) + " Nimbra_Creator tvpdf29:/TVPDF29 " +
              ">/dev/null 2>&1") == 0;
}

PrivateCups::PrivateCups(const ScratchFolder& scratch, const std::string& name)
    : folder_(scratch / name) {
  ::mkdir(folder_.c_str(), 0755);
  std::string out = ShellOutput(kScript + " client " + Quote(folder_) + " 2>&1");
  socket_ = folder_ + "/cups.sock";
  ok_ = out.find(socket_) != std::string::npos;
  if (!ok_) std::fprintf(stderr, "cupsd: %s\n", out.c_str());
}

// The stop runs whether or not the start succeeded.
PrivateCups::~PrivateCups() { Shell(kScript + " stop " + Quote(folder_)); }

bool PrivateCups::AddQueue(const std::string& name, const std::string& uri,
                           const std::string& model) {
  return Shell(kScript + " queue " + Quote(folder_) + " " + Quote(name) + " " + Quote(uri) + " " +
               Quote(model) + " >/dev/null 2>&1") == 0;
}

int PrivateCups::PrintOn(const std::string& queue, const std::string& user,
                         const std::string& title, const std::string& file,
                         const std::string& options) {
  // options are inserted unquoted, so several lp flags can be passed in one string.
  const std::string lp = "env CUPS_SERVER=" + Quote(socket_) + " lp -d " + Quote(queue) + " -t " +
                         Quote(title) + " " + options + " " + Quote(file);
  // An existing account prints through runuser as that user. Any other name is sent by the caller
  // with lp -U, so CUPS records that name as the job's user.
  const std::string command = LookupUserAccount(user) ? "runuser -u " + Quote(user) + " -- " + lp
                                                      : lp + " -U " + Quote(user);
  std::string out = ShellOutput(command + " 2>&1");
  std::smatch m;
  return std::regex_search(out, m, std::regex("request id is " + queue + "-([0-9]+)"))
             ? std::stoi(m[1])
             : 0;
}

bool PrivateCups::CompletedOn(const std::string& queue, int jobId) {
  // The pattern is anchored to the start of a line and followed by a space, so job 1 does not
  // match a line for job 12.
  std::regex line("(^|\n)" + queue + "-" + std::to_string(jobId) + " ");
  return std::regex_search(Lpstat("-W completed -o " + Quote(queue)), line);
}

std::vector<std::string> PrivateCups::OpenJobUsers(const std::string& queue) {
  std::vector<std::string> users;
  std::istringstream lines(Lpstat("-o " + Quote(queue)));
  std::string id, user;
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    // Keeps the first two fields of each line: the job id, then the user.
    if (words >> id >> user) users.push_back(user);
  }
  return users;
}

int PrivateCups::Print(const std::string& user, const std::string& title, const std::string& file) {
  std::string out = ShellOutput("runuser -u " + Quote(user) + " -- env CUPS_SERVER=" +
                                Quote(socket_) + " lp -d Nimbra_Creator -t " + Quote(title) + " " +
                                Quote(file) + " 2>&1");
  std::smatch m;
  return std::regex_search(out, m, std::regex("request id is Nimbra_Creator-([0-9]+)"))
             ? std::stoi(m[1])
             : 0;
}

std::vector<int> PrivateCups::PrintMany(const std::string& user, const std::string& titlePrefix,
                                        const std::string& file, int count) {
  std::ostringstream script;
  // seq -w pads the numbers to the width of count, so 20 gives the titles 01 to 20. Each lp runs
  // in the background and wait holds the shell until all have finished.
  script << "for i in $(seq -w 1 " << count << "); do runuser -u " << Quote(user)
         << " -- env CUPS_SERVER=" << Quote(socket_) << " lp -d Nimbra_Creator -t "
         << Quote(titlePrefix) << "\"$i\" " << Quote(file) << " & done; wait";
  std::string out = ShellOutput("sh -c " + Quote(script.str()) + " 2>&1");
  std::vector<int> ids;
  // Ids are collected in the order the lp processes wrote them, which need not follow the title
  // numbers. An lp that fails adds no id.
  std::regex id("request id is Nimbra_Creator-([0-9]+)");
  for (auto it = std::sregex_iterator(out.begin(), out.end(), id); it != std::sregex_iterator();
       ++it) {
    ids.push_back(std::stoi((*it)[1]));
  }
  return ids;
}

std::string PrivateCups::Lpstat(const std::string& arguments) {
  return ShellOutput("CUPS_SERVER=" + Quote(socket_) + " lpstat " + arguments + " 2>/dev/null");
}

bool PrivateCups::Completed(int jobId) { return CompletedOn("Nimbra_Creator", jobId); }

bool PrivateCups::Held(int jobId) {
  // lpstat -l lists a held job's alert "job-hold-until-specified".
  std::string out = Lpstat("-l -o Nimbra_Creator");
  // The job's block runs from its own line up to the next line that starts another job of the
  // queue, or to the end of the output.
  std::size_t at = out.find("Nimbra_Creator-" + std::to_string(jobId) + " ");
  if (at == std::string::npos) return false;
  std::size_t next = out.find("\nNimbra_Creator-", at + 1);
  std::string block = out.substr(at, next == std::string::npos ? std::string::npos : next - at);
  return block.find("job-hold-until-specified") != std::string::npos;
}

bool PrivateCups::Release(int jobId) {
  // lp -H resume takes the job out of its held state.
  return Shell("CUPS_SERVER=" + Quote(socket_) + " lp -i Nimbra_Creator-" + std::to_string(jobId) +
               " -H resume >/dev/null 2>&1") == 0;
}

std::string PrivateCups::ErrorLog() const { return ReadAll(folder_ + "/log/error_log"); }

int PdfPages(const std::string& path) {
  std::string out = ShellOutput("pdfinfo " + Quote(path) + " 2>/dev/null");
  std::smatch m;
  // Gives -1 when pdfinfo fails or prints no Pages line.
  return std::regex_search(out, m, std::regex("Pages:\\s+([0-9]+)")) ? std::stoi(m[1]) : -1;
}

std::string PdfTitle(const std::string& path) {
  std::string out = ShellOutput("pdfinfo " + Quote(path) + " 2>/dev/null");
  std::smatch m;
  return std::regex_search(out, m, std::regex("Title:\\s+([^\n]*)")) ? m[1].str() : "";
}

bool MakePdf(const std::string& path, int pages) {
  const std::string ps = path + ".ps";
  // The PostScript loop prints "Page n" on each page from 1 to pages. Ghostscript converts it, and
  // the .ps file is left next to the PDF.
  WriteAll(ps, "%!PS\n/Helvetica findfont 24 scalefont setfont\n1 1 " + std::to_string(pages) +
                   " { 72 720 moveto (Page ) show 3 string cvs show showpage } for\n");
  bool ok = Shell("gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=pdfwrite -sOutputFile=" + Quote(path) +
                  " " + Quote(ps) + " >/dev/null 2>&1") == 0;
  ::chmod(path.c_str(), 0644);
  return ok;
}

std::vector<std::string> ShownPageSizes(const std::string& pdf) {
  const std::string info = ShellOutput("pdfinfo -f 1 -l 9999 " + Quote(pdf) + " 2>/dev/null");
  std::vector<std::string> sizes;
  const std::regex size("Page +[0-9]+ size: +([0-9.]+) x ([0-9.]+)");
  const std::regex rotation("Page +[0-9]+ rot: +([0-9]+)");
  std::smatch m;
  std::istringstream lines(info);
  std::string line;
  std::vector<std::pair<long, long>> boxes;
  while (std::getline(lines, line)) {
    if (std::regex_search(line, m, size)) {
      boxes.emplace_back(std::lround(std::stod(m[1])), std::lround(std::stod(m[2])));
    } else if (std::regex_search(line, m, rotation) && !boxes.empty()) {
      // pdfinfo prints a page's rot line after its size line, so the rotation applies to the
      // latest box, and a rot line before any size is ignored. For example, 595.28 x 841.89 with
      // rot 90 becomes "842x595".
      if (std::stoi(m[1]) % 180 == 90) std::swap(boxes.back().first, boxes.back().second);
    }
  }
  for (const auto& [width, height] : boxes) {
    sizes.push_back(std::to_string(width) + "x" + std::to_string(height));
  }
  return sizes;
}

std::string ReadStatusFile(const std::string& path) {
  // Gives an empty string when the file is missing or cannot be converted.
  return ShellOutput("iconv -f UTF-16LE -t UTF-8 " + Quote(path) + " 2>/dev/null");
}

void WriteUserSettings(const std::string& home, uid_t uid, gid_t gid, const std::string& extra) {
  const std::string folder = home + "/.config/Varnell inc./PDF Printer";
  Shell("mkdir -p " + Quote(folder) + " " + Quote(home + "/out"));
  // Lines end in CRLF. <title> is written as it stands in the output path.
  WriteAll(folder + "/settings@Nimbra_Creator.ini",
           "[PDF Printer]\r\noutput=" + home + "/out/<title>.pdf\r\nshowsettings=never\r\n"
           "showsaveas=never\r\nshowpdf=no\r\nstatusfile=" + home + "/status.ini\r\n" + extra);
  // The files are created by root, so ownership goes back to the user, whose gui writes the PDF
  // into out.
  Shell("chown -R " + std::to_string(uid) + ":" + std::to_string(gid) + " " +
        Quote(home + "/.config") + " " + Quote(home + "/out"));
}

}  // namespace nimbra::test
