// PDFPrinterSettings reached by member name: the 13 methods in their fixed order, with their
// optional arguments and the in/out arguments of GetVersion.
#include "settingsapi/pdf_printer_settings.h"

#include <array>

namespace nimbra {
namespace {

using Args = std::vector<Variant>;
using Member = Variant (*)(PDFPrinterSettings&, Args&);

// One row of the dispatch table: the name a caller's member name is matched against, the inclusive
// range of argument counts that Invoke enforces before the call, and the function that unpacks the
// arguments into the C++ method.
struct MemberEntry {
  std::string_view name;
  std::size_t minArgs;
  std::size_t maxArgs;
  Member call;
};

// The optional first argument of the file methods. When it is absent it counts as true, so for
// example LoadSettings with no argument reads the one-shot file, while passing false addresses the
// persistent settings file.
bool RunOnce(const Args& args) { return ArgumentOr(args, 0, Variant::Boolean(true)).ToBoolean(); }

Variant Text(std::string text) { return Variant::String(std::move(text)); }

// Dispatch identifiers are the positions in this table, counted from 1.
const std::array<MemberEntry, 13> kMembers = {{
    {"Init", 0, 0, [](PDFPrinterSettings& s, Args&) { s.Init(); return Variant(); }},
    {"LoadSettings", 0, 1,
     [](PDFPrinterSettings& s, Args& a) { s.LoadSettings(RunOnce(a)); return Variant(); }},
    {"WriteSettings", 0, 1,
     [](PDFPrinterSettings& s, Args& a) { s.WriteSettings(RunOnce(a)); return Variant(); }},
    {"RemoveSettings", 0, 1,
     [](PDFPrinterSettings& s, Args& a) { s.RemoveSettings(RunOnce(a)); return Variant(); }},
    {"SetValue", 2, 2,
     [](PDFPrinterSettings& s, Args& a) {
       s.SetValue(a[0].ToText(), a[1].ToText());
       return Variant();
     }},
    {"GetValue", 1, 1, [](PDFPrinterSettings& s, Args& a) { return Text(s.GetValue(a[0].ToText())); }},
    {"SetPrinterInstance", 1, 1,
     [](PDFPrinterSettings& s, Args& a) { s.SetPrinterInstance(a[0].ToText()); return Variant(); }},
    {"SetPrinterName", 1, 1,
     [](PDFPrinterSettings& s, Args& a) { s.SetPrinterName(a[0].ToText()); return Variant(); }},
    {"GetPrinterName", 0, 0, [](PDFPrinterSettings& s, Args&) { return Text(s.GetPrinterName()); }},
    {"GetSettingsFileName", 0, 1,
     [](PDFPrinterSettings& s, Args& a) { return Text(s.GetSettingsFileName(RunOnce(a))); }},
    {"GetCompatiblePrinters", 0, 0,
     [](PDFPrinterSettings& s, Args&) {
       std::vector<Variant> names;
       // Names are moved into Variants in the order GetCompatiblePrinters returns them; with no
       // printer the result is an empty array, not an error.
       for (std::string& name : s.GetCompatiblePrinters()) names.push_back(Text(std::move(name)));
       return Variant::Array(VariantArray::FromValues(std::move(names)));
     }},
    {"ShowCompatiblePrinters", 0, 0,
     [](PDFPrinterSettings& s, Args&) { s.ShowCompatiblePrinters(); return Variant(); }},
    {"GetVersion", 0, 3,
     [](PDFPrinterSettings& s, Args& a) {
       // GetVersion takes zero to three arguments and overwrites each one passed, in order, with
       // major, minor and revision. For example, two arguments receive major and minor only, and
       // the return value is still the full "major.minor.revision" text. Because Invoke has
       // already limited the count to three, numbers[i] stays in range.
       long numbers[3] = {};
       std::string version = s.GetVersion(numbers[0], numbers[1], numbers[2]);
       for (std::size_t i = 0; i < a.size(); ++i) {
         a[i] = Variant::Long(static_cast<std::int32_t>(numbers[i]));
       }
       return Text(std::move(version));
     }},
}};

}  // namespace

Variant PDFPrinterSettings::Invoke(std::string_view name, InvokeKind kind, std::vector<Variant>& args) {
  for (const MemberEntry& member : kMembers) {
    if (!MemberNameIs(name, member.name)) continue;
    // A known name reached other than as a call leaves the loop and ends in the same
    // no-such-member error as an unknown name.
    if (kind != InvokeKind::kCall) break;
    // The count is checked first, so the table's functions index a[0] and a[1] without checks of
    // their own.
    RequireArgumentCount(args, member.minArgs, member.maxArgs);
    try {
      return member.call(*this, args);
    } catch (Error& e) {
      // Members that call others already name themselves in the chain.
      const std::string& source = e.Source();
      // The suffix test avoids naming a member twice. An error whose source already ends with the
      // member's name, as GetSettingsFileName and GetPrinterName pass theirs on, is left as it is.
      const bool named = source.size() >= member.name.size() &&
                         source.compare(source.size() - member.name.size(), member.name.size(),
                                        member.name) == 0;
      if (!named) e.PassedOn(member.name);
      // The bare throw rethrows the caught object itself, keeping its dynamic type and error
      // number.
      throw;
    }
  }
  throw RuntimeError(err::kNoSuchMember, name);
}

}  // namespace nimbra
