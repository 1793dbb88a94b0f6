/*
 * Shared helpers for objects reached by name: the default Enumerate for non-collections, ASCII
 * case-insensitive name matching, an argument-count check, and optional-argument lookup.
 */
#include "values/object.h"

namespace nimbra {

std::vector<Variant> Object::Enumerate() { throw RuntimeError(err::kNotACollection, ClassName()); }

// Only ASCII letters fold; other bytes, including every byte of a multi-byte UTF-8 letter, must
// match exactly.
bool MemberNameIs(std::string_view name, std::string_view member) {
  if (name.size() != member.size()) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    unsigned char x = static_cast<unsigned char>(name[i]);
    unsigned char y = static_cast<unsigned char>(member[i]);
    if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

void RequireArgumentCount(const std::vector<Variant>& args, std::size_t min, std::size_t max) {
  if (args.size() < min || args.size() > max) throw RuntimeError(err::kWrongArgumentCount);
}

// When the argument is missing, the returned reference is the fallback itself, valid only as long
// as it is.
const Variant& ArgumentOr(const std::vector<Variant>& args, std::size_t index,
                          const Variant& fallback) {
  return index < args.size() ? args[index] : fallback;
}

}  // namespace nimbra
