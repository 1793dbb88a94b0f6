/*
 * Gives scriptable objects a default Enumerate that fails unless overridden, plus helpers to match
 * member names ignoring ASCII case and to check arguments.
 */
#include "platform/object.h"

#include "platform/text.h"

namespace nimbra {

std::vector<Variant> Object::Enumerate() { throw RuntimeError(err::kNotACollection, ClassName()); }

bool MemberNameIs(std::string_view name, std::string_view member) {
  return EqualsIgnoringAsciiCase(name, member);
}

void RequireArgumentCount(const std::vector<Variant>& args, std::size_t min, std::size_t max) {
  if (args.size() < min || args.size() > max) throw RuntimeError(err::kWrongArgumentCount);
}

const Variant& ArgumentOr(const std::vector<Variant>& args, std::size_t index,
                          const Variant& fallback) {
  // The result refers into args or to fallback, so it is valid only while they live.
  return index < args.size() ? args[index] : fallback;
}

}  // namespace nimbra
