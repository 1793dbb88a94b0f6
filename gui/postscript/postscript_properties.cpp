/*
 * Reads document facts from captured PostScript with LineReader: the title, author (from "%%For:")
 * and creation date from the first kDocumentPropertyLines lines, and the page count from the
 * "%%Page:" comments of the whole file.
 */
#include "gui/postscript/postscript_properties.h"

#include <string_view>

#include "gui/postscript/line_reader.h"
#include "gui/postscript/postscript_string.h"
#include "platform/text.h"

namespace nimbra {

namespace {

struct PropertyComment {
  std::string_view prefix;  // lower case
  std::string_view key;
};

constexpr PropertyComment kPropertyComments[] = {
    {"%%for:", "author"},
    {"%%title:", "title"},
    {"%%creationdate:", "creationdate"},
};

}  // namespace

DictionaryPtr ReadDocumentProperties(const std::string& postScriptFile) {
  DictionaryPtr properties = Dictionary::New();
  LineReader reader(postScriptFile);
  std::string line;
  std::string ending;
  for (int n = 0; n < kDocumentPropertyLines && reader.Next(line, ending); ++n) {
    for (const PropertyComment& comment : kPropertyComments) {
      // Prefixes match ignoring ASCII case, so "%%TITLE:" counts; the value is decoded, then
      // limited as document information.
      if (StartsWithIgnoringAsciiCase(line, comment.prefix)) {
        properties->Set(comment.key, DocumentInfoText(DecodeDscText(
                                         std::string_view(line).substr(comment.prefix.size()))));
        break;
      }
    }
  }
  return properties;
}

std::int64_t GetPageCount(const std::string& postScriptFile) {
  LineReader reader(postScriptFile);
  std::string line;
  std::string ending;
  std::int64_t pages = 0;
  while (reader.Next(line, ending)) {
    // Counted case-sensitively anywhere in the file, not only in the header lines.
    if (line.starts_with("%%Page:")) ++pages;
  }
  return pages;
}

}  // namespace nimbra
