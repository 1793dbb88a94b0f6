#pragma once
// Conversions between UTF-8 (every string inside the program) and the UTF-16LE bytes of the
// files shared with other programs (the language file, the status file). Bad input is repaired
// with U+FFFD rather than refused: these files come from outside and a job must not stop on them.
#include <cstddef>
#include <string>
#include <string_view>

namespace nimbra {

// Appends the UTF-8 form of one code point (up to U+10FFFF; not checked for surrogates, so the
// caller decides what counts as a character).
void AppendUtf8(std::string& out, char32_t code);

// The length of the valid UTF-8 character at text[at] (1 for ASCII) with its code point in
// `code`; 0 when the bytes there are not one (a stray continuation byte, a cut sequence, an
// overlong form, a surrogate, a value beyond U+10FFFF).
std::size_t Utf8CharacterAt(std::string_view text, std::size_t at, char32_t& code);

// What a byte that starts no valid UTF-8 character becomes when a whole text is decoded.
enum class InvalidUtf8 {
  kReplacementCharacter,  // U+FFFD, as for text that must be shown or stored as Unicode
  kLatin1Byte,            // the byte's own value (U+0080-U+00FF): older single-byte text
};

// The code points of `text`, read with Utf8CharacterAt; each byte where no character starts
// becomes one code point as `invalid` says, and decoding goes on at the next byte.
std::u32string DecodeUtf8(std::string_view text, InvalidUtf8 invalid);

// UTF-16LE bytes to UTF-8: surrogate pairs joined, unpaired surrogates become U+FFFD, an odd
// last byte is ignored. A byte-order mark is kept (as U+FEFF).
std::string Utf16LeToUtf8(std::string_view bytes);

// UTF-8 to UTF-16LE bytes without a byte-order mark; a byte that is not valid UTF-8 becomes
// U+FFFD, characters beyond U+FFFF become surrogate pairs.
std::string Utf8ToUtf16Le(std::string_view text);

}  // namespace nimbra
