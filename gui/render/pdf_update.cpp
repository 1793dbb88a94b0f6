/*
 * Appends an incremental update to a byte-for-byte copy of a PDF, so the original data is never
 * rewritten. WritePdfWithUpdate first checks the source: a regular file, an exact "%PDF-" header,
 * and a last startxref near the end that points inside the file. It then serializes the changed
 * objects, adds a cross-reference section of the same kind as the last one with /Prev linking
 * back, and appends this after the copied bytes. Every offset in the update is the original size
 * plus a position within the update string, so the update must follow exactly `size` copied bytes.
 * On a failed check it returns false before opening the output.
 */
#include "gui/render/pdf_update.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <qpdf/Buffer.hh>
#include <string_view>
#include <utility>

#include "platform/error.h"

namespace nimbra {
namespace {

constexpr std::string_view kHeader = "%PDF-";
constexpr std::string_view kStartXref = "startxref";
// A file whose final startxref lies further than this from its end is refused, not searched.
constexpr std::size_t kTailReach = 2048;  // where the last "startxref" must stand

// Owns one file descriptor (negative means none) and closes it when destroyed; copying is disabled
// so it is closed once, and Release hands ownership elsewhere, leaving -1.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int Get() const { return fd_; }
  int Release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

// Loops over pread, retrying on EINTR and short reads, and returns only the bytes obtained; a
// result shorter than `size` means end of file or an error, which callers detect by length.
std::string ReadAt(int fd, off_t offset, std::size_t size) {
  std::string bytes(size, '\0');
  std::size_t filled = 0;
  while (filled < size) {
    const ssize_t n = ::pread(fd, bytes.data() + filled, size - filled, offset + filled);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    filled += static_cast<std::size_t>(n);
  }
  bytes.resize(filled);
  return bytes;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f'; }

// The offset the file's last "startxref" names; -1 when there is none near the end.
long long LastXrefOffset(std::string_view tail) {
  // rfind takes the last occurrence, the one a reader starts from when earlier updates exist.
  const std::size_t at = tail.rfind(kStartXref);
  if (at == std::string_view::npos) return -1;
  std::size_t i = at + kStartXref.size();
  while (i < tail.size() && IsBlank(tail[i])) ++i;
  // Stays -1 until a digit is read, so "startxref" followed by no number gives -1;
  // "startxref\n1234" builds 1, 12, 123, 1234.
  long long offset = -1;
  for (; i < tail.size() && tail[i] >= '0' && tail[i] <= '9'; ++i) {
    offset = (offset < 0 ? 0 : offset * 10) + (tail[i] - '0');
    // The cap keeps the next multiplication by ten inside long long.
    if (offset > (1LL << 50)) return -1;
  }
  return offset;
}

// Writes "N G obj ... endobj"; a non-stream object is unparsed as its value, not as a reference to
// itself. A stream keeps its raw, still-encoded data, and /Length is set to that data's byte count
// on a shallow copy of the dictionary, leaving the document's own dictionary unchanged.
std::string ObjectText(QPDFObjectHandle object) {
  const std::string head = std::to_string(object.getObjectID()) + " " +
                           std::to_string(object.getGeneration()) + " obj\n";
  if (!object.isStream()) return head + object.unparseResolved() + "\nendobj\n";
  const std::shared_ptr<Buffer> data = object.getRawStreamData();
  QPDFObjectHandle dict = object.getDict().shallowCopy();
  dict.replaceKey("/Length", QPDFObjectHandle::newInteger(static_cast<long long>(data->getSize())));
  return head + dict.unparse() + "\nstream\n" +
         std::string(reinterpret_cast<const char*>(data->getBuffer()), data->getSize()) +
         "\nendstream\nendobj\n";
}

// The trailer keys an update repeats (the document's catalog, information and identifier).
std::string TrailerKeys(QPDF& pdf) {
  QPDFObjectHandle trailer = pdf.getTrailer();
  std::string keys;
  for (const char* key : {"/Root", "/Info", "/ID"}) {
    // Values are unparsed as they stand, so an indirect /Root is written as a reference "N G R".
    if (trailer.hasKey(key)) keys += std::string(" ") + key + " " + trailer.getKey(key).unparse();
  }
  return keys;
}

// One cross-reference entry: object number, generation, and byte offset in the output file.
struct Entry {
  int number;
  int generation;
  long long offset;
};

std::string XrefTable(const std::vector<Entry>& entries, long long size, long long previous,
                      const std::string& trailerKeys) {
  std::string text = "xref\n";
  // Each object gets its own one-entry subsection "N 1", so numbers need not be consecutive;
  // object 7, generation 0, at 1500 gives "7 1" then "0000001500 00000 n\r\n".
  for (const Entry& e : entries) {
    char line[64];
    // Every entry is exactly 20 bytes, its line end included.
    std::snprintf(line, sizeof line, "%d 1\n%010lld %05d n\r\n", e.number, e.offset, e.generation);
    text += line;
  }
  // /Prev points at the previous section, through which readers find every object this update does
  // not replace.
  return text + "trailer\n<< /Size " + std::to_string(size) + " /Prev " + std::to_string(previous) +
         trailerKeys + " >>\n";
}

// A cross-reference stream naming the entries and itself (object `self` at `selfOffset`).
std::string XrefStream(std::vector<Entry> entries, int self, long long selfOffset,
                       long long previous, const std::string& trailerKeys) {
  // The stream lists itself too, at the offset where its own text will begin.
  entries.push_back({self, 0, selfOffset});
  std::string index, data;
  for (const Entry& e : entries) {
    index += std::to_string(e.number) + " 1 ";
    // Records follow /W [1 8 2]: type 1, the offset as 8 big-endian bytes, the generation as 2;
    // offset 0x1234 becomes 00 00 00 00 00 00 12 34.
    data += '\1';
    for (int shift = 56; shift >= 0; shift -= 8) {
      data += static_cast<char>((static_cast<unsigned long long>(e.offset) >> shift) & 0xff);
    }
    data += static_cast<char>((e.generation >> 8) & 0xff);
    data += static_cast<char>(e.generation & 0xff);
  }
  // Removes the trailing blank; `entries` holds at least the self entry, so `index` is never empty
  // here.
  index.pop_back();
  // The stream's number is objectCount, the first past all others, hence /Size self + 1; its data
  // is unfiltered, so /Length is the plain byte count.
  return std::to_string(self) + " 0 obj\n<< /Type /XRef /Size " + std::to_string(self + 1) +
         " /Index [" + index + "] /W [1 8 2] /Prev " + std::to_string(previous) + trailerKeys +
         " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data +
         "\nendstream\nendobj\n";
}

// Copies `size` bytes of `in` to the start of `out` (in the kernel where it can).
void CopyBytes(int in, int out, long long size, const std::string& outputFile) {
  long long copied = 0;
  while (copied < size) {
    const ssize_t n =
        ::copy_file_range(in, nullptr, out, nullptr, static_cast<std::size_t>(size - copied), 0);
    if (n < 0 && errno == EINTR) continue;
    if (n > 0) {
      copied += n;
      continue;
    }
    // Falls back to buffered copying only when nothing has been copied yet; a failure after
    // progress, or a zero return short of `size`, is raised as an error.
    if (n < 0 && copied == 0 &&
        (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP)) {
      break;  // not between these files: copied below through a buffer
    }
    throw SystemError(n < 0 ? errno : EIO, outputFile);
  }
  if (copied == size) return;
  // Reached only with copied == 0, so reading starts at offset 0 and writing at the start of
  // `out`, where copy_file_range left both.
  std::string block(1 << 20, '\0');
  while (copied < size) {
    const std::string bytes = ReadAt(
        in, copied, static_cast<std::size_t>(std::min<long long>(block.size(), size - copied)));
    // An empty read before `size` means the file shrank or could not be read; reported as EIO.
    if (bytes.empty()) throw SystemError(EIO, outputFile);
    std::size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = ::write(out, bytes.data() + done, bytes.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) throw SystemError(n < 0 ? errno : EIO, outputFile);
      done += static_cast<std::size_t>(n);
    }
    copied += static_cast<long long>(bytes.size());
  }
}

}  // namespace

bool WritePdfWithUpdate(QPDF& pdf, const std::string& pdfFile, const std::string& outputFile,
                        const std::vector<QPDFObjectHandle>& changed) {
  if (pdf.isEncrypted() || pdf.anyWarnings()) return false;
  // O_NOFOLLOW refuses a symbolic link, and O_NONBLOCK keeps open from waiting on a FIFO, which
  // the S_ISREG check then refuses.
  Descriptor in(::open(pdfFile.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
  if (in.Get() < 0) throw SystemError(errno, pdfFile);
  struct stat info {};
  if (::fstat(in.Get(), &info) != 0) throw SystemError(errno, pdfFile);
  if (!S_ISREG(info.st_mode)) return false;
  const long long size = info.st_size;
  // The header must sit at offset 0, since the file's own offsets are kept as they are.
  if (ReadAt(in.Get(), 0, kHeader.size()) != kHeader) return false;
  // For a file shorter than kTailReach, the whole file is the tail.
  const long long tailStart = std::max<long long>(0, size - static_cast<long long>(kTailReach));
  const std::string tail = ReadAt(in.Get(), tailStart, static_cast<std::size_t>(size - tailStart));
  const long long previous = LastXrefOffset(tail);
  if (previous <= 0 || previous >= size) return false;
  const std::string atXref = ReadAt(in.Get(), previous, 4);
  const bool table = atXref == "xref";
  // Otherwise the offset must begin an object ("N G obj"), taken to be a cross-reference stream;
  // only its first digit is checked.
  if (!table && (atXref.empty() || atXref[0] < '0' || atXref[0] > '9')) return false;

  // The update, its offsets counted from the end of the file (it begins with a line end when
  // the file has none).
  const bool endsWithLine = !tail.empty() && (tail.back() == '\n' || tail.back() == '\r');
  const long long base = size;
  std::string update = endsWithLine ? "" : "\n";
  // Sorting by object number puts duplicates side by side, so only the first of each run is
  // written.
  std::vector<QPDFObjectHandle> objects = changed;
  std::sort(objects.begin(), objects.end(), [](QPDFObjectHandle& a, QPDFObjectHandle& b) {
    return a.getObjectID() < b.getObjectID();
  });
  std::vector<Entry> entries;
  // Starts at the trailer's /Size (0 if it is not an integer) and grows to one past the highest
  // changed number.
  long long objectCount = pdf.getTrailer().getKey("/Size").isInteger()
                              ? pdf.getTrailer().getKey("/Size").getIntValue()
                              : 0;
  for (QPDFObjectHandle& object : objects) {
    if (!entries.empty() && entries.back().number == object.getObjectID()) continue;
    entries.push_back({object.getObjectID(), object.getGeneration(),
                       base + static_cast<long long>(update.size())});
    update += ObjectText(object);
    objectCount = std::max<long long>(objectCount, object.getObjectID() + 1LL);
  }
  // Where the section will begin in the output: base plus what the update holds so far.
  const long long xrefOffset = base + static_cast<long long>(update.size());
  const std::string trailerKeys = TrailerKeys(pdf);
  update +=
      table ? XrefTable(entries, objectCount, previous, trailerKeys)
            : XrefStream(entries, static_cast<int>(objectCount), xrefOffset, previous, trailerKeys);
  update += "startxref\n" + std::to_string(xrefOffset) + "\n%%EOF\n";

  Descriptor out(
      ::open(outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (out.Get() < 0) throw SystemError(errno, outputFile);
  CopyBytes(in.Get(), out.Get(), size, outputFile);
  // Append mode writes after the copied bytes; once fdopen succeeds the FILE owns the descriptor,
  // so Release keeps it from being closed twice.
  std::FILE* stream = ::fdopen(out.Get(), "ab");
  if (stream == nullptr) throw SystemError(errno, outputFile);
  out.Release();
  // fwrite writes all of it or reports the failure; fclose reports what the flush met.
  const bool written = std::fwrite(update.data(), 1, update.size(), stream) == update.size();
  // fclose runs even when fwrite fell short; when errno is zero, EIO is reported.
  if (std::fclose(stream) != 0 || !written) throw SystemError(errno ? errno : EIO, outputFile);
  return true;
}

}  // namespace nimbra
