#pragma once
// Script texts are UTF-8, but script code counts characters: Len, Mid, InStr and the positions
// of regular-expression matches work on code points. These helpers move between the two forms
// and change case for the whole of Unicode (Cyrillic titles too), independent of the locale the
// program runs under.
#include <string>
#include <string_view>

namespace nimbra::script {

// Code points of a UTF-8 text; a byte that is not valid UTF-8 becomes U+FFFD.
std::u32string ToCodePoints(std::string_view utf8);
std::string ToUtf8(std::u32string_view codePoints);

std::size_t CharacterCount(std::string_view utf8);

char32_t UpperCaseOf(char32_t c);
char32_t LowerCaseOf(char32_t c);
std::string UpperCase(std::string_view utf8);
std::string LowerCase(std::string_view utf8);
std::u32string LowerCase(std::u32string_view text);

}  // namespace nimbra::script
