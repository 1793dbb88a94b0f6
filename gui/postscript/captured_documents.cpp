/*
 * Splits a captured stream into its documents and tells PDF from PostScript by their first bytes.
 * SplitCapture maps the file read-only through MappedFile and has DocumentStarts find the
 * boundaries. It copies the span between two starts into a numbered part file only when there are
 * several documents and at least one is PDF. KindOfCapture reads just the first kilobyte.
 */
#include "gui/postscript/captured_documents.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/error.h"
#include "platform/files.h"

namespace nimbra {
namespace {

constexpr std::string_view kPdfHeader = "%PDF-";
constexpr std::string_view kPostScriptHeader = "%!";
constexpr std::string_view kEndOfFile = "%%EOF";
constexpr std::size_t kPdfHeaderReach = 1024;

bool IsBlank(char c) {
  // NUL and the 0x04 byte are skipped like white space after "%%EOF".
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\0' || c == '\x04';
}

// "%%EOF" (then only white space) right before `offset`, on a line of its own.
bool EndsDocumentBefore(std::string_view stream, std::size_t offset) {
  std::size_t end = offset;
  while (end > 0 && IsBlank(stream[end - 1])) --end;
  // At least one blank must follow "%%EOF". For "%!PS\n%%EOF\n%PDF-" and offset 11, the LF at 10
  // is stepped over to end 10 and "%%EOF" is found at 5; byte 4 is LF, so 11 is a boundary.
  if (end == offset || end < kEndOfFile.size()) return false;
  const std::size_t start = end - kEndOfFile.size();
  if (stream.substr(start, kEndOfFile.size()) != kEndOfFile) return false;
  return start == 0 || stream[start - 1] == '\n' || stream[start - 1] == '\r';
}

// The captured file, mapped read-only (no copy of a large job in memory).
class MappedFile {
 public:
  explicit MappedFile(const std::string& path) {
    // O_NOFOLLOW refuses a symbolic link at the path. O_NONBLOCK keeps a FIFO from blocking the
    // open, and the regular-file check below then rejects it.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) throw SystemError(errno, path);
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
      const int error = S_ISREG(info.st_mode) ? errno : EINVAL;
      ::close(fd);
      throw SystemError(error, path);
    }
    size_ = static_cast<std::size_t>(info.st_size);
    // An empty file is not mapped, since mmap refuses a zero length, and Bytes then yields an
    // empty view.
    if (size_ > 0) {
      void* data = ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, fd, 0);
      if (data == MAP_FAILED) {
        const int error = errno;
        ::close(fd);
        throw SystemError(error, path);
      }
      data_ = static_cast<const char*>(data);
    }
    ::close(fd);
  }
  ~MappedFile() {
    if (data_ != nullptr) ::munmap(const_cast<char*>(data_), size_);
  }
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;

  std::string_view Bytes() const { return {data_ == nullptr ? "" : data_, size_}; }

 private:
  const char* data_ = nullptr;
  std::size_t size_ = 0;
};

}  // namespace

DocumentKind KindOfDocument(std::string_view start) {
  // A short PostScript document may be followed by a PDF within the first kilobyte.
  if (start.starts_with(kPostScriptHeader)) return DocumentKind::kPostScript;
  // This is reached only when the start is not "%!". A PDF header anywhere in the first 1024 bytes
  // makes it PDF, and an empty start stays PostScript.
  return start.substr(0, kPdfHeaderReach).find(kPdfHeader) != std::string_view::npos
             ? DocumentKind::kPdf
             : DocumentKind::kPostScript;
}

DocumentKind KindOfCapture(const std::string& captureFile) {
  const int fd = ::open(captureFile.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return DocumentKind::kPostScript;
  char start[kPdfHeaderReach];
  std::size_t filled = 0;
  struct stat info {};
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
    while (filled < sizeof start) {
      const ssize_t n = ::read(fd, start + filled, sizeof start - filled);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      filled += static_cast<std::size_t>(n);
    }
  }
  ::close(fd);
  // If nothing was read (a folder, a device or a read error), `filled` stays 0 and the empty start
  // is judged PostScript.
  return KindOfDocument(std::string_view(start, filled));
}

std::vector<std::size_t> DocumentStarts(std::string_view stream) {
  std::vector<std::size_t> starts{0};
  // The kind of the document being scanned decides whether a "%!" line may begin the next one.
  bool inPdf = KindOfDocument(stream) == DocumentKind::kPdf;
  // The scan starts at 1, so reading the byte before `at` never leaves the stream, and offset 0 is
  // already listed.
  for (std::size_t at = stream.find('%', 1); at != std::string_view::npos;
       at = stream.find('%', at + 1)) {
    if (stream[at - 1] != '\n' && stream[at - 1] != '\r') continue;
    const std::string_view rest = stream.substr(at);
    const bool pdf = rest.starts_with(kPdfHeader);
    // A "%PDF-" line may follow any document, but a "%!" line only a PDF.
    if (!pdf && !(inPdf && rest.starts_with(kPostScriptHeader))) continue;
    if (!EndsDocumentBefore(stream, at)) continue;
    starts.push_back(at);
    // After a PostScript part, later "%!" lines are no boundaries again.
    inPdf = pdf;
  }
  return starts;
}

std::vector<CapturedDocument> SplitCapture(const std::string& captureFile,
                                           const std::string& partPattern) {
  // The mapping lives until the return, so each view into `stream` stays valid while the parts are
  // written.
  const MappedFile mapped(captureFile);
  const std::string_view stream = mapped.Bytes();
  const std::vector<std::size_t> starts = DocumentStarts(stream);
  std::vector<CapturedDocument> documents;
  bool anyPdf = false;
  for (std::size_t i = 0; i < starts.size(); ++i) {
    const std::size_t end = i + 1 < starts.size() ? starts[i + 1] : stream.size();
    const std::string_view part = stream.substr(starts[i], end - starts[i]);
    documents.push_back({{}, KindOfDocument(part)});
    anyPdf = anyPdf || documents.back().kind == DocumentKind::kPdf;
  }
  // With one document, or none of them PDF, the capture file itself comes back with the first
  // document's kind and no part is written. `documents` is never empty, because `starts` always
  // holds 0.
  if (documents.size() == 1 || !anyPdf) {
    return {{captureFile, documents.front().kind}};
  }
  for (std::size_t i = 0; i < documents.size(); ++i) {
    std::string name = partPattern;
    const std::size_t mark = name.find('#');
    // Only the first "#" is replaced, so "/tmp/u/abc_document_#" gives "/tmp/u/abc_document_1",
    // then "_2" and so on.
    if (mark != std::string::npos) name.replace(mark, 1, std::to_string(i + 1));
    const std::size_t end = i + 1 < starts.size() ? starts[i + 1] : stream.size();
    WriteBytes(name, stream.substr(starts[i], end - starts[i]));
    documents[i].file = name;
  }
  return documents;
}

}  // namespace nimbra
