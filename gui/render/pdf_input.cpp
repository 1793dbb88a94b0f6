#include "gui/render/pdf_input.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <qpdf/Buffer.hh>
#include <qpdf/BufferInputSource.hh>
#include <qpdf/Pl_Flate.hh>
#include <qpdf/Pl_String.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFWriter.hh>

#include <cstdio>
#include <exception>
#include <memory>
#include <set>
#include <vector>

#include "gui/render/pdf_update.h"
#include "platform/error.h"
#include "platform/text.h"

namespace nimbra {
namespace {

constexpr std::string_view kBegin = "beginbfrange";
constexpr std::string_view kEnd = "endbfrange";
constexpr std::size_t kEntriesPerBlock = 100;  // the most a CMap block may hold

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f'; }

// The tokens of a bfrange block: hex strings (with their brackets), "[" and "]".
std::vector<std::string_view> Tokens(std::string_view text) {
  std::vector<std::string_view> tokens;
  for (std::size_t i = 0; i < text.size();) {
    if (IsSpace(text[i])) {
      ++i;
    } else if (text[i] == '<') {
      const std::size_t end = text.find('>', i);
      if (end == std::string_view::npos) return {};
      tokens.push_back(text.substr(i, end - i + 1));
      i = end + 1;
    } else if (text[i] == '[' || text[i] == ']') {
      tokens.push_back(text.substr(i, 1));
      ++i;
    } else {
      return {};  // something this mending does not know: the block stays as it is
    }
  }
  return tokens;
}

// "<00ff>" -> 255; -1 when not a hex string.
long HexValue(std::string_view token) {
  if (token.size() < 3 || token.size() > 10) return -1;
  long value = 0;
  for (char c : token.substr(1, token.size() - 2)) {
    const int digit = HexDigitValue(c);
    if (digit < 0) return -1;
    value = value * 16 + digit;
  }
  return value;
}

std::string Hex(long value, std::size_t digits) {
  char text[16];
  std::snprintf(text, sizeof text, "<%0*lX>", static_cast<int>(digits), value);
  return text;
}

std::string Blocks(const std::vector<std::string>& entries, std::string_view name) {
  std::string out;
  for (std::size_t i = 0; i < entries.size(); i += kEntriesPerBlock) {
    const std::size_t n = std::min(kEntriesPerBlock, entries.size() - i);
    out += std::to_string(n) + " begin" + std::string(name) + "\n";
    for (std::size_t k = i; k < i + n; ++k) out += entries[k] + "\n";
    out += "end" + std::string(name) + "\n";
  }
  return out;
}

// One block's entries; false when the block is not understood or has no array.
bool MendBlock(std::string_view body, std::string& mended) {
  const std::vector<std::string_view> tokens = Tokens(body);
  std::vector<std::string> ranges, singles;
  bool anyArray = false;
  for (std::size_t i = 0; i < tokens.size();) {
    if (i + 2 >= tokens.size()) return false;
    const long low = HexValue(tokens[i]);
    const long high = HexValue(tokens[i + 1]);
    if (low < 0 || high < low) return false;
    const std::size_t digits = tokens[i].size() - 2;
    if (tokens[i + 2] != "[") {
      if (HexValue(tokens[i + 2]) < 0 && tokens[i + 2].size() != 2) return false;
      ranges.push_back(std::string(tokens[i]) + " " + std::string(tokens[i + 1]) + " " +
                       std::string(tokens[i + 2]));
      i += 3;
      continue;
    }
    anyArray = true;
    std::size_t k = i + 3;
    for (long code = low; k < tokens.size() && tokens[k] != "]"; ++k, ++code) {
      if (tokens[k].front() != '<') return false;
      if (code <= high) singles.push_back(Hex(code, digits) + " " + std::string(tokens[k]));
    }
    if (k >= tokens.size()) return false;
    i = k + 1;
  }
  if (!anyArray) return false;
  mended = Blocks(ranges, "bfrange") + Blocks(singles, "bfchar");
  return true;
}

// The PDF, mapped read-only for qpdf: qpdf reads a file in many small pieces, each a seek and a
// read through the C library (thousands of system calls for a small document); from memory it
// makes none. Empty when the file cannot be mapped: qpdf then opens it itself (and names what
// is wrong).
class MappedPdf {
 public:
  explicit MappedPdf(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return;
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0) {
      void* data = ::mmap(nullptr, static_cast<std::size_t>(info.st_size), PROT_READ, MAP_PRIVATE,
                          fd, 0);
      if (data != MAP_FAILED) {
        data_ = static_cast<unsigned char*>(data);
        size_ = static_cast<std::size_t>(info.st_size);
      }
    }
    ::close(fd);
  }
  ~MappedPdf() {
    if (data_ != nullptr) ::munmap(data_, size_);
  }
  MappedPdf(const MappedPdf&) = delete;
  MappedPdf& operator=(const MappedPdf&) = delete;

  // Reads `pdf` from the mapping, or from the file when there is none.
  void ReadInto(QPDF& pdf, const std::string& path) {
    if (data_ == nullptr) {
      pdf.processFile(path.c_str());
      return;
    }
    buffer_ = std::make_unique<Buffer>(data_, size_);  // the mapping's bytes, not a copy
    pdf.processInputSource(std::make_shared<BufferInputSource>(path, buffer_.get()));
  }

 private:
  unsigned char* data_ = nullptr;
  std::size_t size_ = 0;
  std::unique_ptr<Buffer> buffer_;
};

std::string Compressed(const std::string& text) {
  std::string out;
  Pl_String sink("mended map", nullptr, out);
  Pl_Flate flate("mended map", &sink, Pl_Flate::a_deflate);
  flate.writeString(text);
  flate.finish();
  return out;
}

}  // namespace

std::string MendTextMapping(std::string_view cmap) {
  std::string out;
  bool changed = false;
  std::size_t copied = 0;
  for (std::size_t begin = cmap.find(kBegin); begin != std::string_view::npos;
       begin = cmap.find(kBegin, begin + kBegin.size())) {
    const std::size_t end = cmap.find(kEnd, begin);
    if (end == std::string_view::npos) break;
    // The block's count stands before "beginbfrange".
    std::size_t start = begin;
    while (start > 0 && IsSpace(cmap[start - 1])) --start;
    while (start > 0 && cmap[start - 1] >= '0' && cmap[start - 1] <= '9') --start;
    if (start < copied) continue;
    std::string mended;
    const std::string_view body = cmap.substr(begin + kBegin.size(), end - begin - kBegin.size());
    if (!MendBlock(body, mended)) continue;
    out.append(cmap.substr(copied, start - copied));
    out += mended;
    copied = end + kEnd.size();
    while (copied < cmap.size() && IsSpace(cmap[copied])) ++copied;
    changed = true;
  }
  if (!changed) return {};
  out.append(cmap.substr(copied));
  return out;
}

PdfInput ReadPdfInput(const std::string& pdfFile, const std::string& mendedFile, bool forPdfa) {
  try {
    MappedPdf mapped(pdfFile);  // outlives `pdf`, which reads from it
    QPDF pdf;
    pdf.setSuppressWarnings(true);
    mapped.ReadInto(pdf, pdfFile);
    PdfInput input{0, pdfFile};
    QPDFObjectHandle count = pdf.getRoot().getKey("/Pages").getKey("/Count");
    input.pages = count.isInteger() && count.getIntValue() >= 0
                      ? count.getIntValue()
                      : static_cast<std::int64_t>(pdf.getAllPages().size());

    // The indirect objects that change: written as an update after the file's own bytes.
    std::vector<QPDFObjectHandle> changed;
    QPDFObjectHandle root = pdf.getRoot();
    QPDFObjectHandle names = root.getKey("/Names");
    if (forPdfa && names.isDictionary() && names.hasKey("/EmbeddedFiles")) {
      names.removeKey("/EmbeddedFiles");
      changed.push_back(names.isIndirect() ? names : root);
    }
    std::set<QPDFObjGen> seen;
    for (QPDFObjectHandle& object : pdf.getAllObjects()) {
      if (!object.isDictionary() || !object.hasKey("/ToUnicode")) continue;
      QPDFObjectHandle map = object.getKey("/ToUnicode");
      if (!map.isStream() || !seen.insert(map.getObjGen()).second) continue;
      std::shared_ptr<Buffer> data = map.getStreamData(qpdf_dl_generalized);
      const std::string text = MendTextMapping(std::string_view(
          reinterpret_cast<const char*>(data->getBuffer()), data->getSize()));
      if (text.empty()) continue;
      map.replaceStreamData(Compressed(text), QPDFObjectHandle::newName("/FlateDecode"),
                            QPDFObjectHandle::newNull());
      changed.push_back(map);
    }
    if (changed.empty()) return input;
    input.file = mendedFile;
    if (WritePdfWithUpdate(pdf, pdfFile, mendedFile, changed)) return input;
    // A file an update cannot be appended to is written whole; every other stream is copied as
    // it is (a photo is not decoded and compressed again).
    QPDFWriter writer(pdf, mendedFile.c_str());
    writer.setDecodeLevel(qpdf_dl_none);
    writer.setStreamDataMode(qpdf_s_preserve);
    writer.write();
    return input;
  } catch (const QPDFExc& e) {
    const bool password = e.getErrorCode() == qpdf_e_password;
    throw Error(err::kUnreadableDocument,
                password ? "The printed PDF is protected by a password and cannot be read."
                         : std::string("The printed PDF cannot be read: ") + e.getMessageDetail(),
                "ReadPdfInput");
  } catch (const std::exception& e) {
    throw Error(err::kUnreadableDocument, std::string("The printed PDF cannot be read: ") + e.what(),
                "ReadPdfInput");
  }
}

}  // namespace nimbra
