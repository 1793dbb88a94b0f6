#pragma once
// Splits script source into tokens: names, literals (numbers, "texts", #dates#), operators and
// statement ends. Comments (' and Rem) and line continuations (" _" at a line's end) are dropped
// here; an unknown character or an unterminated text raises a CompileError.
#include <string>
#include <string_view>
#include <vector>

#include "values/variant.h"

namespace nimbra::script {

enum class TokenKind {
  kName,      // an identifier or keyword; `text` as written, `key` in lower case
  kLiteral,   // a number, text or date; `value`
  kOperator,  // + - * / \ ^ & = <> < > <= >= ( ) , .
  kLineEnd,   // the end of a line
  kColon,     // ":" between statements on one line
  kEnd,       // the end of the source
};

struct Token {
  TokenKind kind = TokenKind::kEnd;
  std::string text;
  std::string key;
  Variant value;
  long line = 1;    // 1-based
  long column = 0;  // 0-based, in bytes of the line
  bool spaceBefore = false;
};

std::vector<Token> Tokenize(std::string_view source);

// The source's lines without their line ends (for the source text of an error).
std::vector<std::string> SourceLines(std::string_view source);

}  // namespace nimbra::script
