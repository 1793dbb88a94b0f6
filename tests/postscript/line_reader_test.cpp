// The line reader hands back every line and its own end exactly as stored, wherever a read of
// the file ends: a CR LF split between two reads is one end, not a CR and an empty line.
#include "gui/postscript/line_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/error.h"
#include "postscript_support.h"

namespace nimbra {
namespace {

using Lines = std::vector<std::pair<std::string, std::string>>;

Lines ReadLines(const std::string& path, std::size_t bufferSize) {
  LineReader reader(path, bufferSize);
  Lines lines;
  std::string line, ending;
  while (reader.Next(line, ending)) lines.emplace_back(line, ending);
  return lines;
}

struct Case {
  const char* name;
  std::string content;
  Lines expected;
};

TEST(LineReader, GivesEachLineWithItsOwnEndForEveryReadSize) {
  const std::string longLine(70000, 'x');
  const std::vector<Case> cases = {
      {"empty file", "", {}},
      {"LF", "a\nbc\n", {{"a", "\n"}, {"bc", "\n"}}},
      {"CR LF", "a\r\nbc\r\n", {{"a", "\r\n"}, {"bc", "\r\n"}}},
      {"lone CR", "a\rbc\r", {{"a", "\r"}, {"bc", "\r"}}},
      {"mixed ends",
       "a\r\n\rb\n\r\nc",
       {{"a", "\r\n"}, {"", "\r"}, {"b", "\n"}, {"", "\r\n"}, {"c", ""}}},
      {"LF CR is two ends", "a\n\rb", {{"a", "\n"}, {"", "\r"}, {"b", ""}}},
      {"last line without an end", "%!PS\nshowpage", {{"%!PS", "\n"}, {"showpage", ""}}},
      {"NUL bytes stay", std::string("a\0b\n", 4), {{std::string("a\0b", 3), "\n"}}},
      {"a line longer than a read", longLine + "\r\nend", {{longLine, "\r\n"}, {"end", ""}}},
  };
  test::TempFolder folder;
  for (const Case& c : cases) {
    const std::string path = folder.File("lines.ps");
    test::WriteAll(path, c.content);
    // Reads of 1, 2 and 3 bytes put a read boundary between every CR and LF at some point.
    for (const std::size_t size :
         {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{65536}}) {
      EXPECT_EQ(ReadLines(path, size), c.expected) << c.name << ", reads of " << size;
    }
  }
}

TEST(LineReader, RefusesWhatIsNotARegularFile) {
  test::TempFolder folder;
  EXPECT_THROW(LineReader(folder.File("missing.ps")), Error);
  EXPECT_THROW(LineReader(folder.Path()), Error);
}

}  // namespace
}  // namespace nimbra
