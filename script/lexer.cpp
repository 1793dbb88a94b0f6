/*
 * Turns script source into a vector of Tokens in one left-to-right pass. Run looks at the
 * character under pos_ and hands it to one reader per token kind; each reader moves pos_ past what
 * it read and calls Push. Push stamps each token with the current line, its column counted from
 * lineStart_, and whether blanks came before it. Line ends become kLineEnd tokens unless a "_"
 * continuation swallows them, and a successful run ends with one kLineEnd and then kEnd.
 * SourceLines splits the text with the same line-end rules, so an error's line number picks the
 * matching line.
 */
#include "script/lexer.h"

#include <cmath>
#include <cstdlib>

#include "platform/text.h"
#include "script/compile_error.h"
#include "script/date_time.h"
#include "script/unicode_text.h"

namespace nimbra::script {
namespace {

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\f' || c == '\v'; }

class Lexer {
 public:
  explicit Lexer(std::string_view source) : s_(source) {}

  std::vector<Token> Run() {
    // A byte-order mark that editors put before UTF-8 text is no part of the code.
    if (s_.substr(0, 3) == "\xEF\xBB\xBF") pos_ = lineStart_ = 3;
    while (pos_ < s_.size()) {
      const char c = s_[pos_];
      if (IsBlank(c)) {
        ++pos_;
        space_ = true;
        continue;
      }
      // NewLine treats a CR LF pair as one line end, so each source line yields exactly one
      // kLineEnd and empty lines yield consecutive ones.
      if (c == '\r' || c == '\n') {
        Push(TokenKind::kLineEnd, "");
        NewLine();
        continue;
      }
      // The comment runs up to the line end but leaves it in place, so the next pass still pushes
      // kLineEnd.
      if (c == '\'') {
        SkipToLineEnd();
        continue;
      }
      // A "_" that is not a continuation falls through every case below and reaches Operator,
      // which rejects it as an invalid character.
      if (c == '_' && ContinuationFollows()) continue;
      if (IsLetter(c)) {
        Name();
        continue;
      }
      if (c == '[') {
        BracketName();
        continue;
      }
      // ".5" is a number only when the dot cannot be a member access: "x.5" gives the operator "."
      // and then 5, while "x .5" gives 0.5.
      if (IsDigit(c) || (c == '.' && pos_ + 1 < s_.size() && IsDigit(s_[pos_ + 1]) && !AfterOperand())) {
        DecimalNumber();
        continue;
      }
      // A '&' directly followed by h, o or a digit starts a radix literal, so "&17" is octal; any
      // other '&' is the concatenation operator.
      if (c == '&' && pos_ + 1 < s_.size() && (s_[pos_ + 1] == 'h' || s_[pos_ + 1] == 'H' ||
                                               s_[pos_ + 1] == 'o' || s_[pos_ + 1] == 'O' ||
                                               IsDigit(s_[pos_ + 1]))) {
        RadixNumber();
        continue;
      }
      if (c == '"') {
        Text();
        continue;
      }
      if (c == '#') {
        DateLiteral();
        continue;
      }
      Operator();
    }
    // The final kLineEnd ends the last statement even when the source has no trailing line end.
    Push(TokenKind::kLineEnd, "");
    Push(TokenKind::kEnd, "");
    return std::move(tokens_);
  }

 private:
  long Column(std::size_t at) const { return static_cast<long>(at - lineStart_); }

  // `at` defaults to pos_, which is already past a token that has been read, so readers pass their
  // start offset. Line ends are pushed before NewLine, so their column is the end of their own
  // line.
  void Push(TokenKind kind, std::string text, Variant value = {}, std::size_t at = std::string::npos) {
    Token t;
    t.kind = kind;
    t.key = AsciiLowerCase(text);
    t.text = std::move(text);
    t.value = std::move(value);
    t.line = line_;
    t.column = Column(at == std::string::npos ? pos_ : at);
    t.spaceBefore = space_;
    // Clearing the flag makes spaceBefore describe only the blanks between one token and the next.
    space_ = false;
    tokens_.push_back(std::move(t));
  }

  [[noreturn]] void Fail(long number, std::size_t at) const {
    throw CompileError(number, line_, Column(at));
  }

  void NewLine() {
    // CR LF, a lone CR and a lone LF each count as one line.
    if (s_[pos_] == '\r' && pos_ + 1 < s_.size() && s_[pos_ + 1] == '\n') ++pos_;
    ++pos_;
    ++line_;
    lineStart_ = pos_;
    space_ = false;
  }

  void SkipToLineEnd() {
    while (pos_ < s_.size() && s_[pos_] != '\r' && s_[pos_] != '\n') ++pos_;
  }

  // "_" followed by blanks and a line end joins the next line to this one.
  bool ContinuationFollows() {
    // Only blanks may stand between "_" and the line end. Any other character leaves pos_
    // untouched and returns false.
    std::size_t p = pos_ + 1;
    while (p < s_.size() && IsBlank(s_[p])) ++p;
    if (p < s_.size() && s_[p] != '\r' && s_[p] != '\n') return false;
    pos_ = p;
    // At the end of the source there is no line end to step over, so NewLine, which reads
    // s_[pos_], is skipped.
    if (pos_ < s_.size()) NewLine();
    // Set after NewLine, which clears it, so the joined line break counts as a blank for
    // spaceBefore and AfterOperand.
    space_ = true;
    return true;
  }

  bool AfterOperand() const {
    if (tokens_.empty() || space_) return false;
    const Token& t = tokens_.back();
    return t.kind == TokenKind::kName || t.kind == TokenKind::kLiteral ||
           (t.kind == TokenKind::kOperator && t.text == ")");
  }

  void Name() {
    const std::size_t start = pos_;
    while (pos_ < s_.size() && (IsLetter(s_[pos_]) || IsDigit(s_[pos_]) || s_[pos_] == '_')) ++pos_;
    std::string name(s_.substr(start, pos_ - start));
    // Only the whole word "Rem", in any letter case, starts a comment; "Remark" stays a name.
    if (AsciiLowerCase(name) == "rem") {
      SkipToLineEnd();
      return;
    }
    Push(TokenKind::kName, std::move(name), {}, start);
  }

  void BracketName() {
    const std::size_t start = pos_;
    // The name must close on the same line. The text between the brackets is taken as written,
    // blanks included, without the brackets.
    const std::size_t close = s_.find_first_of("]\r\n", pos_);
    if (close == std::string_view::npos || s_[close] != ']') Fail(compile::kExpectedIdentifier, start);
    std::string name(s_.substr(start + 1, close - start - 1));
    pos_ = close + 1;
    Push(TokenKind::kName, std::move(name), {}, start);
  }

  void DecimalNumber() {
    const std::size_t start = pos_;
    bool integral = true;
    while (pos_ < s_.size() && IsDigit(s_[pos_])) ++pos_;
    if (pos_ < s_.size() && s_[pos_] == '.') {
      integral = false;
      ++pos_;
      while (pos_ < s_.size() && IsDigit(s_[pos_])) ++pos_;
    }
    // The exponent is taken only when digits follow, so in "1e" the 'e' stays and is rejected
    // below as text glued to a number.
    if (pos_ < s_.size() && (s_[pos_] == 'e' || s_[pos_] == 'E')) {
      std::size_t p = pos_ + 1;
      if (p < s_.size() && (s_[p] == '+' || s_[p] == '-')) ++p;
      if (p < s_.size() && IsDigit(s_[p])) {
        integral = false;
        pos_ = p;
        while (pos_ < s_.size() && IsDigit(s_[pos_])) ++pos_;
      }
    }
    const std::string text(s_.substr(start, pos_ - start));
    const double value = std::strtod(text.c_str(), nullptr);
    // A literal too large for a double, such as 1e999, parses to infinity and is a syntax error.
    if (!std::isfinite(value)) Fail(compile::kSyntaxError, start);
    Variant v = Variant::Double(value);
    // The sign is a separate operator, so the value is never negative here: 100 becomes an
    // Integer, 40000 a Long, and 3000000000 a Double.
    if (integral && value <= 32767) {
      v = Variant::Integer(static_cast<std::int16_t>(value));
    } else if (integral && value <= 2147483647.0) {
      v = Variant::Long(static_cast<std::int32_t>(value));
    }
    // Type suffixes: "&" makes a Long (when no name or digit follows, else it is the operator).
    if (integral && pos_ + 1 <= s_.size() && pos_ < s_.size() && s_[pos_] == '&' &&
        (pos_ + 1 == s_.size() || !(IsLetter(s_[pos_ + 1]) || IsDigit(s_[pos_ + 1])))) {
      ++pos_;
      // "3000000000&" fails because the suffix demands a Long it cannot hold.
      if (value > 2147483647.0) Fail(compile::kSyntaxError, start);
      Push(TokenKind::kLiteral, text, Variant::Long(static_cast<std::int32_t>(value)), start);
      return;
    }
    // These suffixes are skipped; the value keeps the type chosen above.
    if (pos_ < s_.size() && (s_[pos_] == '#' || s_[pos_] == '!' || s_[pos_] == '@')) ++pos_;
    // A number glued to a name, as in "12abc", is an error.
    if (pos_ < s_.size() && (IsLetter(s_[pos_]) || s_[pos_] == '_')) Fail(compile::kExpectedEndOfStatement, pos_);
    Push(TokenKind::kLiteral, text, std::move(v), start);
  }

  // &Hxxxx (hexadecimal) or &Oxxx / &xxx (octal): up to 16 bits an Integer, up to 32 a Long,
  // both read as two's complement (&HFFFF is -1).
  void RadixNumber() {
    const std::size_t start = pos_;
    ++pos_;
    int radix = 8;
    if (s_[pos_] == 'h' || s_[pos_] == 'H') {
      radix = 16;
      ++pos_;
    } else if (s_[pos_] == 'o' || s_[pos_] == 'O') {
      ++pos_;
    }
    unsigned long long value = 0;
    int digits = 0;
    while (pos_ < s_.size()) {
      const char c = s_[pos_];
      const int d = HexDigitValue(c);
      // A character whose value is not below the radix ends the number.
      if (d < 0 || d >= radix) break;
      value = value * static_cast<unsigned>(radix) + static_cast<unsigned>(d);
      // Checked after every digit, so more than 32 bits raises an error before the value can wrap.
      if (value > 0xFFFFFFFFULL) Fail(compile::kSyntaxError, start);
      ++digits;
      ++pos_;
    }
    if (digits == 0) Fail(compile::kSyntaxError, start);
    // A trailing '&' is consumed, but the type is still chosen by size.
    if (pos_ < s_.size() && s_[pos_] == '&') ++pos_;
    // &HFFFF gives 65535, which fits 16 bits, so it becomes Integer -1. &H10000 becomes Long
    // 65536, and &HFFFFFFFF becomes Long -1.
    Variant v = value <= 0xFFFF ? Variant::Integer(static_cast<std::int16_t>(static_cast<std::uint16_t>(value)))
                                : Variant::Long(static_cast<std::int32_t>(static_cast<std::uint32_t>(value)));
    Push(TokenKind::kLiteral, std::string(s_.substr(start, pos_ - start)), std::move(v), start);
  }

  void Text() {
    const std::size_t start = pos_;
    ++pos_;
    std::string text;
    for (;;) {
      // A text may not span lines.
      if (pos_ >= s_.size() || s_[pos_] == '\r' || s_[pos_] == '\n') Fail(compile::kUnterminatedString, start);
      if (s_[pos_] == '"') {
        // A doubled quote stands for one quote inside the text.
        if (pos_ + 1 < s_.size() && s_[pos_ + 1] == '"') {
          text.push_back('"');
          pos_ += 2;
          continue;
        }
        ++pos_;
        break;
      }
      text.push_back(s_[pos_++]);
    }
    // The token text only marks the literal kind; the content is in value.
    Push(TokenKind::kLiteral, "\"", Variant::String(std::move(text)), start);
  }

  void DateLiteral() {
    const std::size_t start = pos_;
    // The closing '#' must be on the same line. ParseDateText yields the date's serial number, or
    // nothing for text it cannot read.
    const std::size_t close = s_.find_first_of("#\r\n", pos_ + 1);
    if (close == std::string_view::npos || s_[close] != '#') Fail(compile::kSyntaxError, start);
    const auto serial = ParseDateText(s_.substr(start + 1, close - start - 1));
    if (!serial) Fail(compile::kSyntaxError, start);
    pos_ = close + 1;
    Push(TokenKind::kLiteral, "#", Variant::Date(*serial), start);
  }

  void Operator() {
    const std::size_t start = pos_;
    const char c = s_[pos_];
    const char next = pos_ + 1 < s_.size() ? s_[pos_ + 1] : '\0';
    if (c == ':') {
      ++pos_;
      Push(TokenKind::kColon, ":", {}, start);
      return;
    }
    // Two-character operators are matched first, so "<=" is not read as "<" followed by "=".
    if ((c == '<' && (next == '>' || next == '=')) || (c == '>' && next == '=')) {
      pos_ += 2;
      Push(TokenKind::kOperator, std::string{c, next}, {}, start);
      return;
    }
    static constexpr std::string_view kSingle = "+-*/\\^&=<>(),.";
    if (kSingle.find(c) == std::string_view::npos) Fail(compile::kInvalidCharacter, start);
    ++pos_;
    Push(TokenKind::kOperator, std::string(1, c), {}, start);
  }

  std::string_view s_;
  std::size_t pos_ = 0;
  std::size_t lineStart_ = 0;
  long line_ = 1;
  bool space_ = false;
  std::vector<Token> tokens_;
};

}  // namespace

std::vector<Token> Tokenize(std::string_view source) { return Lexer(source).Run(); }

std::vector<std::string> SourceLines(std::string_view source) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  // The loop runs up to i == size, so the text after the last line end becomes a last line:
  // "a\r\nb" gives {"a", "b"}, and "a\n" gives {"a", ""}.
  for (std::size_t i = 0; i <= source.size(); ++i) {
    if (i == source.size() || source[i] == '\n' || source[i] == '\r') {
      lines.emplace_back(source.substr(start, i - start));
      // CR LF counts as one line end here too, keeping line numbers in step with the lexer's
      // line_.
      if (i < source.size() && source[i] == '\r' && i + 1 < source.size() && source[i + 1] == '\n') ++i;
      start = i + 1;
    }
  }
  return lines;
}

}  // namespace nimbra::script
