// Text functions. Positions and lengths count characters (code points), not UTF-8 bytes.
#include <algorithm>

#include "platform/text.h"
#include "script/builtins.h"
#include "script/coercion.h"
#include "script/operators.h"
#include "script/unicode_text.h"

namespace nimbra::script {
namespace {

bool IsNull(const Variant& v) { return Scalar(v).IsNull(); }

// Decoding to code points makes every index and length below count characters instead of UTF-8
// bytes.
std::u32string Chars(const Variant& v) { return ToCodePoints(ToText(v)); }

Variant TextResult(const std::u32string& text) { return Variant::String(ToUtf8(text)); }

// Zero is allowed; a negative count throws an invalid procedure call.
long NonNegativeLength(const Variant& v) {
  const long n = ToLong(v);
  if (n < 0) throw RuntimeError(err::kInvalidProcedureCall);
  return n;
}

// Starts are 1-based, so anything below 1 throws.
long PositiveStart(const Variant& v) {
  const long n = ToLong(v);
  if (n < 1) throw RuntimeError(err::kInvalidProcedureCall);
  return n;
}

// vbBinaryCompare (0) or vbTextCompare (1).
bool TextCompareArg(const std::vector<Variant>& args, std::size_t index) {
  if (!Given(args, index)) return false;
  const long mode = ToLong(args[index]);
  if (mode < 0 || mode > 1) throw RuntimeError(err::kInvalidProcedureCall);
  return mode == 1;
}

// Where `what` occurs in `text` at or after `from` (0-based), or npos.
std::size_t FindText(const std::u32string& text, const std::u32string& what, std::size_t from, bool textCompare) {
  if (!textCompare) return text.find(what, from);
  return LowerCase(text).find(LowerCase(what), from);
}

std::size_t FindTextBackwards(const std::u32string& text, const std::u32string& what, std::size_t before,
                              bool textCompare) {
  if (!textCompare) return text.rfind(what, before);
  return LowerCase(text).rfind(LowerCase(what), before);
}

Variant Len(std::vector<Variant>& a) {
  if (IsNull(a[0])) return Variant::Null();
  // Counts characters, so a two-byte UTF-8 character adds 1.
  return Variant::Long(static_cast<std::int32_t>(CharacterCount(ToText(a[0]))));
}

Variant Left(std::vector<Variant>& a) {
  // The length is checked before the Null test, so a negative length throws even when the text is
  // Null.
  const long n = NonNegativeLength(a[1]);
  if (IsNull(a[0])) return Variant::Null();
  const std::u32string s = Chars(a[0]);
  // substr clamps, so a length beyond the text returns all of it.
  return TextResult(s.substr(0, static_cast<std::size_t>(n)));
}

Variant Right(std::vector<Variant>& a) {
  const long n = NonNegativeLength(a[1]);
  if (IsNull(a[0])) return Variant::Null();
  const std::u32string s = Chars(a[0]);
  // Clamping keeps the start at zero or more when n exceeds the text length.
  const std::size_t count = std::min(s.size(), static_cast<std::size_t>(n));
  return TextResult(s.substr(s.size() - count));
}

Variant Mid(std::vector<Variant>& a) {
  const long start = PositiveStart(a[1]);
  // A length of -1 marks an omitted argument and takes the rest of the text.
  const long length = Given(a, 2) ? NonNegativeLength(a[2]) : -1;
  if (IsNull(a[0])) return Variant::Null();
  const std::u32string s = Chars(a[0]);
  // A start past the end gives an empty string: Mid("abc", 4) is "", while Mid("abc", 2) is "bc".
  if (static_cast<std::size_t>(start) > s.size()) return Variant::String("");
  return TextResult(s.substr(static_cast<std::size_t>(start - 1),
                             length < 0 ? std::u32string::npos : static_cast<std::size_t>(length)));
}

Variant InStr(std::vector<Variant>& a) {
  std::size_t next = 0;
  long start = 1;
  // With three or more arguments, the first is the start position, and the text, search and
  // compare arguments shift one place right.
  if (a.size() >= 3) {
    // A Null start is an error, while Null text or a Null search yields Null.
    if (IsNull(a[0])) throw RuntimeError(err::kInvalidUseOfNull);
    start = PositiveStart(a[0]);
    next = 1;
  }
  if (IsNull(a[next]) || IsNull(a[next + 1])) return Variant::Null();
  const std::u32string text = Chars(a[next]);
  const std::u32string what = Chars(a[next + 1]);
  const bool textCompare = TextCompareArg(a, next + 2);
  if (text.empty() || static_cast<std::size_t>(start) > text.size()) return Variant::Long(0);
  // An empty search matches at the start itself.
  if (what.empty()) return Variant::Long(start);
  // Searching from start - 1 and adding 1 back: InStr(2, "abcabc", "a") finds index 3 and returns
  // 4.
  const std::size_t at = FindText(text, what, static_cast<std::size_t>(start - 1), textCompare);
  return Variant::Long(at == std::u32string::npos ? 0 : static_cast<std::int32_t>(at + 1));
}

Variant InStrRev(std::vector<Variant>& a) {
  if (IsNull(a[0]) || IsNull(a[1])) return Variant::Null();
  const std::u32string text = Chars(a[0]);
  const std::u32string what = Chars(a[1]);
  // -1 stands for an omitted start and means the end of the text; 0 and other negatives throw.
  long start = Given(a, 2) ? ToLong(a[2]) : -1;
  if (start == 0 || start < -1) throw RuntimeError(err::kInvalidProcedureCall);
  const bool textCompare = TextCompareArg(a, 3);
  if (start == -1) start = static_cast<long>(text.size());
  if (static_cast<std::size_t>(start) > text.size()) return Variant::Long(0);
  if (what.empty()) return Variant::Long(start);
  // A search longer than the part up to start cannot fit, so the result is 0.
  if (what.size() > static_cast<std::size_t>(start)) return Variant::Long(0);
  // Limiting rfind to start - what.size() makes the match end at or before start: "bc" in "abcabc"
  // with start 4 searches from index 2, finds index 1, and returns 2.
  const std::size_t at = FindTextBackwards(text, what, static_cast<std::size_t>(start) - what.size(), textCompare);
  return Variant::Long(at == std::u32string::npos ? 0 : static_cast<std::int32_t>(at + 1));
}

// Replace(text, find, with [, start [, count [, compare]]]); the result starts at `start`.
Variant Replace(std::vector<Variant>& a) {
  if (IsNull(a[0]) || IsNull(a[1]) || IsNull(a[2])) return Variant::Null();
  const std::u32string text = Chars(a[0]);
  const std::u32string find = Chars(a[1]);
  const std::u32string with = Chars(a[2]);
  const long start = Given(a, 3) ? PositiveStart(a[3]) : 1;
  const long count = Given(a, 4) ? ToLong(a[4]) : -1;
  if (count < -1) throw RuntimeError(err::kInvalidProcedureCall);
  const bool textCompare = TextCompareArg(a, 5);
  // A start past the end returns an empty string, not the text.
  if (static_cast<std::size_t>(start) > text.size()) return Variant::String("");
  const std::u32string rest = text.substr(static_cast<std::size_t>(start - 1));
  // With nothing to find, or a count of 0, only the part from start on is returned.
  if (find.empty() || count == 0) return TextResult(rest);
  // Matches are found in the folded copy, but pieces are copied from rest, so text outside the
  // matches keeps its case.
  const std::u32string folded = textCompare ? LowerCase(rest) : rest;
  const std::u32string key = textCompare ? LowerCase(find) : find;
  std::u32string out;
  std::size_t pos = 0;
  long done = 0;
  // A count of -1 replaces every match.
  while (count < 0 || done < count) {
    const std::size_t at = folded.find(key, pos);
    if (at == std::u32string::npos) break;
    out.append(rest, pos, at - pos);
    out.append(with);
    // Four bytes per code point bounds the UTF-8 size before it is checked.
    CheckTextSize(out.size() * 4);
    // Resuming after the whole match keeps matches from overlapping: Replace("aaa", "aa", "b")
    // gives "ba".
    pos = at + find.size();
    ++done;
  }
  out.append(rest, pos, std::u32string::npos);
  return TextResult(out);
}

Variant UCase(std::vector<Variant>& a) {
  if (IsNull(a[0])) return Variant::Null();
  return Variant::String(UpperCase(ToText(a[0])));
}

Variant LCase(std::vector<Variant>& a) {
  if (IsNull(a[0])) return Variant::Null();
  return Variant::String(LowerCase(ToText(a[0])));
}

// Trim, LTrim and RTrim remove only blanks (U+0020), never tabs or line breaks.
Variant Trimmed(std::vector<Variant>& a, std::string_view (*trim)(std::string_view)) {
  if (IsNull(a[0])) return Variant::Null();
  return Variant::String(std::string(trim(ToText(a[0]))));
}
Variant Trim(std::vector<Variant>& a) { return Trimmed(a, TrimSpaces); }
Variant LTrim(std::vector<Variant>& a) { return Trimmed(a, TrimLeadingSpaces); }
Variant RTrim(std::vector<Variant>& a) { return Trimmed(a, TrimTrailingSpaces); }

Variant Space(std::vector<Variant>& a) {
  const long n = NonNegativeLength(a[0]);
  // The size is checked before the string is allocated.
  CheckTextSize(static_cast<std::size_t>(n));
  return Variant::String(std::string(static_cast<std::size_t>(n), ' '));
}

Variant StringOf(std::vector<Variant>& a) {
  const long n = NonNegativeLength(a[0]);
  // The count is checked before the Null test, so String(-1, Null) still throws.
  const Variant c = Scalar(a[1]);
  if (c.IsNull()) return Variant::Null();
  char32_t code = 0;
  if (c.IsString()) {
    const std::u32string s = ToCodePoints(c.StringValue());
    if (s.empty()) throw RuntimeError(err::kInvalidProcedureCall);
    code = s[0];
  } else {
    // Numbers keep only their low 8 bits: 321 gives 65.
    code = static_cast<char32_t>(ToLong(c) & 0xFF);
  }
  const std::string one = ToUtf8(std::u32string(1, code));
  // The total byte size, the encoded character's length times n, is checked before the loop builds
  // it.
  CheckTextSize(one.size() * static_cast<std::size_t>(n));
  std::string out;
  for (long k = 0; k < n; ++k) out += one;
  return Variant::String(std::move(out));
}

Variant StrReverse(std::vector<Variant>& a) {
  if (IsNull(a[0])) throw RuntimeError(err::kInvalidUseOfNull);
  std::u32string s = Chars(a[0]);
  // Reversing code points keeps multi-byte UTF-8 characters whole.
  std::reverse(s.begin(), s.end());
  return TextResult(s);
}

Variant StrComp(std::vector<Variant>& a) {
  if (IsNull(a[0]) || IsNull(a[1])) return Variant::Null();
  const bool textCompare = TextCompareArg(a, 2);
  // Both arguments are turned into strings, so numbers compare as text.
  const auto c = CompareValues(Variant::String(ToText(a[0])), Variant::String(ToText(a[1])), textCompare);
  return Variant::Integer(static_cast<std::int16_t>(*c));
}

Variant Split(std::vector<Variant>& a) {
  if (IsNull(a[0])) throw RuntimeError(err::kInvalidUseOfNull);
  const std::u32string text = Chars(a[0]);
  const std::u32string delimiter = Given(a, 1) ? Chars(a[1]) : std::u32string(U" ");
  // -1 stands for no limit; other negatives throw.
  const long limit = Given(a, 2) ? ToLong(a[2]) : -1;
  if (limit < -1) throw RuntimeError(err::kInvalidProcedureCall);
  const bool textCompare = TextCompareArg(a, 3);
  std::vector<Variant> parts;
  // Empty text or a limit of 0 gives an empty array.
  if (text.empty() || limit == 0) return Variant::Array(VariantArray::FromValues({}));
  // An empty delimiter returns the whole text as one element.
  if (delimiter.empty()) return Variant::Array(VariantArray::FromValues({Variant::String(ToUtf8(text))}));
  std::size_t pos = 0;
  for (;;) {
    // Stopping at limit - 1 pieces leaves the remainder as the last element: Split("a,b,c", ",",
    // 2) gives "a" and "b,c".
    if (limit > 0 && static_cast<long>(parts.size()) == limit - 1) break;
    const std::size_t at = FindText(text, delimiter, pos, textCompare);
    if (at == std::u32string::npos) break;
    parts.push_back(Variant::String(ToUtf8(text.substr(pos, at - pos))));
    pos = at + delimiter.size();
  }
  // The text after the last delimiter is always added, so a trailing delimiter gives a final empty
  // element.
  parts.push_back(Variant::String(ToUtf8(text.substr(pos))));
  return Variant::Array(VariantArray::FromValues(std::move(parts)));
}

Variant Join(std::vector<Variant>& a) {
  const Variant list = Scalar(a[0]);
  if (!list.IsArray()) throw RuntimeError(err::kTypeMismatch);
  const std::string delimiter = Given(a, 1) ? ToText(a[1]) : " ";
  const VariantArray& array = *list.ArrayValue();
  // Only one-dimensional arrays can be joined.
  if (array.Dimensions() > 1) throw RuntimeError(err::kSubscriptOutOfRange);
  std::string out;
  bool first = true;
  for (const Variant& element : array.Elements()) {
    if (!first) out += delimiter;
    first = false;
    out += ToText(element);
    // The size is checked after each element, so an oversized result fails as soon as it grows too
    // large.
    CheckTextSize(out.size());
  }
  return Variant::String(std::move(out));
}

Variant Chr(std::vector<Variant>& a) {
  const long code = ToLong(a[0]);
  // The code is taken as a code point, so 233 becomes a two-byte UTF-8 character.
  if (code < 0 || code > 255) throw RuntimeError(err::kInvalidProcedureCall);
  return Variant::String(ToUtf8(std::u32string(1, static_cast<char32_t>(code))));
}

Variant ChrW(std::vector<Variant>& a) {
  long code = ToLong(a[0]);
  if (code < -32768 || code > 65535) throw RuntimeError(err::kInvalidProcedureCall);
  // Negative codes are 16-bit values read as signed: -1 becomes 65535.
  if (code < 0) code += 65536;
  // A lone surrogate is no character of UTF-8 text.
  if (code >= 0xD800 && code <= 0xDFFF) code = 0xFFFD;
  return Variant::String(ToUtf8(std::u32string(1, static_cast<char32_t>(code))));
}

Variant AscW(std::vector<Variant>& a) {
  if (IsNull(a[0])) throw RuntimeError(err::kInvalidUseOfNull);
  const std::u32string s = Chars(a[0]);
  if (s.empty()) throw RuntimeError(err::kInvalidProcedureCall);
  // Returns the first code point, which can exceed 65535 for characters beyond 16 bits.
  return IntegralVariant(static_cast<double>(s[0]));
}

// Escape: every character but letters, digits and @*_+-./ as %XX (below 256) or %uXXXX.
Variant Escape(std::vector<Variant>& a) {
  if (IsNull(a[0])) return Variant::Null();
  std::string out;
  for (char32_t c : Chars(a[0])) {
    const bool plain = (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') || (c >= U'0' && c <= U'9') ||
                       (c < 128 && std::string_view("@*_+-./").find(static_cast<char>(c)) != std::string_view::npos);
    if (plain) {
      out.push_back(static_cast<char>(c));
    } else if (c < 256) {
      out += '%';
      // A character below 256 becomes % and two hex digits of its value.
      AppendHexByte(out, static_cast<unsigned char>(c));
    } else {
      const char32_t unit = c > 0xFFFF ? U'?' : c;  // beyond 16 bits: no %u form
      out += "%u";
      // The high byte comes first: U+4E2D gives %u followed by the digits of 0x4E, then 0x2D.
      AppendHexByte(out, static_cast<unsigned char>(unit >> 8));
      AppendHexByte(out, static_cast<unsigned char>(unit));
    }
    // The size is checked after each character so growth stops early.
    CheckTextSize(out.size());
  }
  return Variant::String(out);
}

// Unescape: %XX and %uXXXX back to characters; anything else stays as written.
Variant Unescape(std::vector<Variant>& a) {
  if (IsNull(a[0])) return Variant::Null();
  const std::u32string s = Chars(a[0]);
  // Reads count hex digits starting at at; it fails on too few characters or any non-hex digit,
  // and the caller then keeps the text as written.
  auto hexValue = [&](std::size_t at, std::size_t count, char32_t& value) {
    if (at + count > s.size()) return false;
    value = 0;
    for (std::size_t k = at; k < at + count; ++k) {
      const char32_t c = s[k];
      const int digit = c >= U'0' && c <= U'9'   ? static_cast<int>(c - U'0')
                        : c >= U'a' && c <= U'f' ? static_cast<int>(c - U'a' + 10)
                        : c >= U'A' && c <= U'F' ? static_cast<int>(c - U'A' + 10)
                                                 : -1;
      if (digit < 0) return false;
      value = value * 16 + static_cast<char32_t>(digit);
    }
    return true;
  };
  std::u32string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    char32_t value = 0;
    // The %u form is tried first; if it fails, the %XX test then fails on the u, so the text stays
    // literal.
    if (s[i] == U'%' && i + 1 < s.size() && s[i + 1] == U'u' && hexValue(i + 2, 4, value)) {
      out.push_back(value);
      // Adding 5 and the loop's increment skips all six characters of %uXXXX.
      i += 5;
    } else if (s[i] == U'%' && hexValue(i + 1, 2, value)) {
      out.push_back(value);
      // Adding 2 and the loop's increment skips the three characters of %XX.
      i += 2;
    } else {
      out.push_back(s[i]);
    }
  }
  return TextResult(out);
}

}  // namespace

void AddStringBuiltins(BuiltinTable& t) {
  t["escape"] = {1, 1, Escape};
  t["unescape"] = {1, 1, Unescape};
  t["len"] = {1, 1, Len};
  t["left"] = {2, 2, Left};
  t["right"] = {2, 2, Right};
  t["mid"] = {2, 3, Mid};
  t["instr"] = {2, 4, InStr};
  t["instrrev"] = {2, 4, InStrRev};
  t["replace"] = {3, 6, Replace};
  t["ucase"] = {1, 1, UCase};
  t["lcase"] = {1, 1, LCase};
  t["trim"] = {1, 1, Trim};
  t["ltrim"] = {1, 1, LTrim};
  t["rtrim"] = {1, 1, RTrim};
  t["space"] = {1, 1, Space};
  t["string"] = {2, 2, StringOf};
  t["strreverse"] = {1, 1, StrReverse};
  t["strcomp"] = {2, 3, StrComp};
  t["split"] = {1, 4, Split};
  t["join"] = {1, 2, Join};
  t["chr"] = {1, 1, Chr};
  t["chrw"] = {1, 1, ChrW};
  // asc and ascw share AscW, so both return the full code point.
  t["asc"] = {1, 1, AscW};
  t["ascw"] = {1, 1, AscW};
}

}  // namespace nimbra::script
