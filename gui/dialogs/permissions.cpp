/*
 * Converts between the stored permissions number and the three dialog choices: ReadPermissions
 * decodes the bits, and PermissionsValue rebuilds the number from the base plus bits.
 */
#include "gui/dialogs/permissions.h"

#include <cstdint>

#include "platform/conversions.h"
#include "platform/text.h"

namespace nimbra {
namespace {

constexpr std::int64_t kPrintBit = 4;           // bit 3
constexpr std::int64_t kHighQualityBit = 2048;  // bit 12
constexpr std::int64_t kCopyBit = 16;           // bit 5

bool IsBlank(std::string_view text) { return TrimSpaces(text).empty(); }

}  // namespace

PermissionChoice ReadPermissions(std::string_view value) {
  PermissionChoice choice;
  // Restrictions are on for any nonzero leading number; a blank value returns the struct defaults.
  choice.restricted = LeadingNumber(value) != 0;
  if (IsBlank(value)) return choice;
  const std::int64_t p = SafeLong(LeadingNumber(value));
  // Zero counts as full access, and the print bit without the high-quality bit means low quality.
  if (p == 0 || ((p & kPrintBit) && (p & kHighQualityBit))) {
    choice.print = PrintPermission::kHighQuality;
  } else if (p & kPrintBit) {
    choice.print = PrintPermission::kLowQuality;
  } else {
    choice.print = PrintPermission::kNotAllowed;
  }
  choice.copy = p == 0 || (p & kCopyBit) != 0;
  return choice;
}

std::string PermissionsValue(const PermissionChoice& choice) {
  if (!choice.restricted) return {};
  // Example: restricted, low quality, copy allowed gives 61632 + 4 + 16 = 61652.
  std::int64_t value = kPermissionsBase;
  if (choice.print == PrintPermission::kLowQuality) value += kPrintBit;
  if (choice.print == PrintPermission::kHighQuality) value += kPrintBit + kHighQualityBit;
  if (choice.copy) value += kCopyBit;
  return std::to_string(value);
}

}  // namespace nimbra
