/*
 * Streams the captured PostScript into the patched file one line at a time, rewriting the header's
 * title and author comments. After each page comment it inserts that page's background EPS and a
 * call that draws it, with the stamp when the stamp goes under the page. When superimposing is on,
 * a first pass counts the pages so the page map exists before the copy starts, and each page's
 * background is looked up there by its number. OutputFile raises a SystemError on any failed open,
 * write or close, but a close error surfaces only through Close. The job's document information is
 * appended after the last line.
 */
#include "gui/postscript/postscript_patch.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <string_view>

#include "gui/postscript/line_reader.h"
#include "gui/postscript/page_setup.h"
#include "gui/postscript/postscript_header.h"
#include "gui/postscript/postscript_properties.h"
#include "gui/postscript/postscript_string.h"
#include "gui/postscript/stamp.h"
#include "gui/postscript/superimpose.h"
#include "platform/error.h"
#include "platform/files.h"
#include "settings/log.h"
#include "settings/settings_keys.h"

namespace nimbra {

namespace {

constexpr std::int64_t kMaxPages = 32767;  // pages are counted in 16 bits
// Error number raised, with the text "Overflow", once the page count passes kMaxPages.
constexpr long kOverflow = 6;

// Owns the output FILE; the destructor closes it silently when Close was not reached, for example
// while an exception unwinds.
class OutputFile {
 public:
  explicit OutputFile(const std::string& path) : path_(path) {
    file_ = std::fopen(path.c_str(), "wb");
    if (file_ == nullptr) throw SystemError(errno, path);
  }
  ~OutputFile() {
    if (file_ != nullptr) std::fclose(file_);
  }
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  void Write(std::string_view bytes) {
    // fwrite is skipped for empty input, whose data pointer may be null.
    if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) {
      throw SystemError(errno, path_);
    }
  }
  void Close() {
    // The handle is cleared before fclose, so the destructor never closes it a second time, even
    // when fclose fails and this throws.
    std::FILE* file = file_;
    file_ = nullptr;
    if (std::fclose(file) != 0) throw SystemError(errno, path_);
  }

 private:
  std::FILE* file_ = nullptr;
  std::string path_;
};

}  // namespace

void PatchPostScriptFile(RunLog& log, const Dictionary& jobSettings, const std::string& epsPattern,
                         const std::string& patchedFile, const std::string& postScriptFile) {
  log.Write("Begin PatchPostScriptFile");
  // The stamp is drawn from this file only when the watermark is enabled and its layer is
  // "bottom"; any other layer draws it from the header's EndPage.
  const bool stampUnderPage =
      WatermarkLayer(jobSettings) == "bottom" && WatermarkEnabled(jobSettings);
  DictionaryPtr pageMap;
  if (SuperimposeEnabled(jobSettings)) {
    log.Write("GetPageCount: " + postScriptFile);
    // Counting reads the whole input once before the copy begins, because the page map needs the
    // total.
    const std::int64_t pages = GetPageCount(postScriptFile);
    log.Write("MakeSuperimposePageMap: " + epsPattern);
    pageMap = MakeSuperimposePageMap(jobSettings, epsPattern, pages);
  }

  log.Write("Open: " + postScriptFile);
  LineReader input(postScriptFile);
  log.Write("Open: " + patchedFile);
  OutputFile output(patchedFile);

  // A DSC value stays on its comment line: a line break in a title must not end the comment and
  // let the rest run as PostScript.
  const std::string title = "%%Title: " + DocumentInfoText(jobSettings.Item("title"));
  const std::string author = "%%For: " + DocumentInfoText(jobSettings.Item("author"));
  // Set when any header line before the first page asks for blending; it then applies to every
  // page's drawing call.
  bool blendStamp = false;
  std::int64_t pageCounter = 0;
  std::string line;
  std::string ending;
  // Starts as a line feed, so an empty input gets no extra line break before the
  // document-information mark.
  std::string lastEnding = "\n";
  while (input.Next(line, ending)) {
    lastEnding = ending;
    // Only header lines before the first "%%Page:" are replaced; the same comments later, inside a
    // page's content, are copied unchanged.
    if (pageCounter == 0 && line.starts_with("%%Title:")) {
      output.Write(title);
      output.Write(ending);
      continue;
    }
    if (pageCounter == 0 && BlendsStampUnderPage(line)) blendStamp = true;
    if (pageCounter == 0 && line.starts_with("%%For:")) {
      output.Write(author);
      output.Write(ending);
      continue;
    }
    output.Write(line);
    output.Write(ending);
    // The page comment is written first, so the insert begins the page's content.
    if (!line.starts_with("%%Page:")) continue;

    // The 32768th "%%Page:" raises before anything is inserted for that page.
    if (++pageCounter > kMaxPages) throw Error(kOverflow, "Overflow", "PatchPostScriptFile");
    std::string background;
    if (pageMap) {
      // Map keys are page numbers as decimal text, "1" for the first page; a missing or empty
      // entry means no background.
      const std::string eps = pageMap->Item(std::to_string(pageCounter));
      if (!eps.empty()) background = ReadFile(eps);
    }
    // A page with neither a background nor an under-page stamp gets nothing inserted.
    if (background.empty() && !stampUnderPage) continue;
    // A line that ended with nothing (the file's last line) must not run into the insert.
    if (ending.empty()) output.Write("\r\n");
    if (background.empty()) {
      output.Write(kNoBackground);
      output.Write("\r\n");
    } else {
      output.Write(background);
      // The EPS is copied as is; a line break is added only when it lacks one, so the drawing call
      // starts on its own line.
      if (!background.ends_with('\n')) output.Write("\r\n");
    }
    // Blending is requested only together with the under-page stamp.
    output.Write(PageDrawingCall(stampUnderPage, stampUnderPage && blendStamp));
    output.Write("\r\n");
  }
  // The document's own DSC comments (title, author, creator) override document information
  // given before the document; this copy after it makes the job's information win.
  if (lastEnding.empty()) output.Write("\r\n");
  output.Write(MakeDocInfoMark(jobSettings));
  log.Write("Close files");
  // Closed explicitly so that a failed final flush raises instead of being lost in the destructor.
  output.Close();
  log.Write("End PatchPostScriptFile");
}

}  // namespace nimbra
