// The named constants of script code.
#include <unordered_map>

#include "script/builtins.h"

namespace nimbra::script {

// Every key in the table is lower case and lookup is an exact match, so callers must lower-case
// the name first (vbCrLf is found as vbcrlf). The table is built once, on the first call, as a
// function-local static whose initialisation C++ makes thread-safe. Each call returns a copy of
// the stored value, or nullopt for an unknown name.
std::optional<Variant> FindConstant(const std::string& key) {
  static const std::unordered_map<std::string, Variant> constants = [] {
    // The helpers fix each constant's type: i makes a 16-bit Integer, l a 32-bit Long and s a
    // String. So vbblack is a Long 0 while vbempty is an Integer 0.
    auto i = [](int value) { return Variant::Integer(static_cast<std::int16_t>(value)); };
    auto l = [](long value) { return Variant::Long(static_cast<std::int32_t>(value)); };
    auto s = [](const char* text) { return Variant::String(text); };
    // vbnullchar is built from std::string(1, '\0') because a C string literal would stop at the
    // NUL and give empty text.
    std::unordered_map<std::string, Variant> c = {
        {"vbcrlf", s("\r\n")}, {"vbnewline", s("\r\n")}, {"vbcr", s("\r")}, {"vblf", s("\n")},
        {"vbtab", s("\t")}, {"vbnullstring", s("")}, {"vbnullchar", Variant::String(std::string(1, '\0'))},
        {"vbformfeed", s("\f")}, {"vbverticaltab", s("\v")}, {"vbback", s("\b")},
        {"vbtrue", i(-1)}, {"vbfalse", i(0)}, {"vbusedefault", i(-2)},
        {"vbbinarycompare", i(0)}, {"vbtextcompare", i(1)},
        {"vbusesystemdayofweek", i(0)}, {"vbsunday", i(1)}, {"vbmonday", i(2)}, {"vbtuesday", i(3)},
        {"vbwednesday", i(4)}, {"vbthursday", i(5)}, {"vbfriday", i(6)}, {"vbsaturday", i(7)},
        {"vbusesystem", i(0)}, {"vbfirstjan1", i(1)}, {"vbfirstfourdays", i(2)}, {"vbfirstfullweek", i(3)},
        {"vbgeneraldate", i(0)}, {"vblongdate", i(1)}, {"vbshortdate", i(2)}, {"vblongtime", i(3)},
        {"vbshorttime", i(4)},
        {"vbempty", i(0)}, {"vbnull", i(1)}, {"vbinteger", i(2)}, {"vblong", i(3)}, {"vbsingle", i(4)},
        {"vbdouble", i(5)}, {"vbcurrency", i(6)}, {"vbdate", i(7)}, {"vbstring", i(8)},
        {"vbobject", i(9)}, {"vberror", i(10)}, {"vbboolean", i(11)}, {"vbvariant", i(12)},
        {"vbdataobject", i(13)}, {"vbdecimal", i(14)}, {"vbbyte", i(17)}, {"vbarray", i(8192)},
        {"vbobjecterror", l(-2147221504L)},
        {"vbblack", l(0)}, {"vbred", l(0xFF)}, {"vbgreen", l(0xFF00)}, {"vbyellow", l(0xFFFF)},
        {"vbblue", l(0xFF0000)}, {"vbmagenta", l(0xFF00FF)}, {"vbcyan", l(0xFFFF00)}, {"vbwhite", l(0xFFFFFF)},
    };
    return c;
  }();
  const auto it = constants.find(key);
  if (it == constants.end()) return std::nullopt;
  return it->second;
}

}  // namespace nimbra::script
