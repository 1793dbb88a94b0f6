#pragma once
// Reads a file as lines without holding more than one line: a line ends at LF, CR LF or a lone
// CR, and its end is handed back as read, so a copier can write every byte it does not change.
#include <cstddef>
#include <string>
#include <vector>

#include "platform/file_descriptor.h"

namespace nimbra {

class LineReader {
 public:
  // Opens the file; raises the file error (53 missing, 75 access). `bufferSize` is how much is
  // read at a time (a line may be longer).
  explicit LineReader(const std::string& path, std::size_t bufferSize = 64 * 1024);

  // The next line without its end, and the end itself ("\n", "\r\n", "\r", or "" for a last
  // line without one). False when the file is exhausted.
  bool Next(std::string& line, std::string& ending);

 private:
  // Reads the next part of the file into the buffer; false at the end of the file.
  bool Fill();

  UniqueFd fd_;
  std::string path_;
  std::vector<char> buffer_;
  std::size_t position_ = 0;
  std::size_t end_ = 0;
};

}  // namespace nimbra
