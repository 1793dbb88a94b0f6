#pragma once
// The encryption permissions as the dialogs show them (restrictions on or off, how printing is
// allowed, whether copying is allowed) and as the settings store them: the decimal number of
// the PDF user access bits. 61632 sets the bits every restricted document carries; 4 allows
// printing at low quality, 4 + 2048 at high quality, 16 copying. Empty means no restrictions.
#include <string>
#include <string_view>

namespace nimbra {

enum class PrintPermission { kNotAllowed = 0, kLowQuality = 1, kHighQuality = 2 };

struct PermissionChoice {
  bool restricted = false;  // `chkPermissions`
  PrintPermission print = PrintPermission::kHighQuality;  // `cbPermissionsPrint`
  bool copy = true;         // `chkPermissionsCopy`
  bool operator==(const PermissionChoice&) const = default;
};

inline constexpr long kPermissionsBase = 61632;

// A stored value as the dialog shows it. A value whose number is 0 (empty, "0", text) allows
// everything: not restricted, high-quality printing, copying.
PermissionChoice ReadPermissions(std::string_view value);
// The value to store: "" when not restricted, else the decimal number.
std::string PermissionsValue(const PermissionChoice& choice);

}  // namespace nimbra
