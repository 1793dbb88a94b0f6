#pragma once
// Building the lines of a Ghostscript parameter file. Ghostscript reads one argument per line
// (LF line ends: a CR would become part of the argument) and removes quotation marks only when
// they enclose the whole argument, so a quoted path is written as "-sOutputFile#/a b/x.pdf",
// never as -sOutputFile#"/a b/x.pdf" (which names a file with quotation marks in it).
#include <string>
#include <string_view>
#include <vector>

namespace nimbra {

// Every argument stays one argument whatever its text: it is enclosed in quotation marks when
// it holds white space or a quotation mark, and its quotation marks are escaped as "\"". A text
// that no form can carry (a line break; a backslash at the end, which joins the next line; a
// backslash right before a quotation mark) is refused with error 1000 naming the argument's
// prefix.
class ParameterLines {
 public:
  // The argument as it is ("-dSAFER", "-sDEVICE#pdfwrite"), enclosed only when it must be.
  void Add(std::string_view argument);
  // A value that is normally written bare (a password, a number, a name): enclosed only when
  // it must be.
  void AddValue(std::string_view prefix, std::string_view value);
  // Always enclosed in quotation marks as a whole: "<prefix><path>".
  void AddQuoted(std::string_view prefix, std::string_view path);
  // Lines made by ValueArgument / QuotedArgument (one argument per line), taken as they are.
  void AddEncodedLines(std::string_view lines);

  // The lines joined, each ended by LF.
  std::string Text() const;
  // Writes Text() as the file's whole content.
  void WriteTo(const std::string& parameterFile) const;

 private:
  std::vector<std::string> lines_;
};

// The argument line for `value` as AddValue writes it, and for `path` as AddQuoted does.
std::string ValueArgument(std::string_view prefix, std::string_view value);
std::string QuotedArgument(std::string_view prefix, std::string_view path);

// The font folders for -sFONTPATH: fontconfig's folders joined by ":", kept in `cacheFolder`
// (the user's temporary folder; "" asks fontconfig every time).
std::string FontPathText(const std::string& cacheFolder);

}  // namespace nimbra
