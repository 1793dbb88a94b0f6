#pragma once
// The two text operations every dialog rule uses: trimming blanks (only U+0020, as the settings
// files trim) and changing the case of ASCII letters.
#include <string>
#include <string_view>

namespace nimbra::dialog_text {

std::string Trim(std::string_view text);
std::string Lower(std::string_view text);
std::string Upper(std::string_view text);

}  // namespace nimbra::dialog_text
