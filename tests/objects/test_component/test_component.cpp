// A small component library for the object layer's tests: class "Tally" (ProgID
// "nimbratest.Tally"), exported the way every component exports its classes.
#include "objects/component_entry_points.h"

namespace nimbra {
namespace {

const ComponentClass kTally = {
    "nimbratest.Tally", "Tally", "{0B0B5E7A-1C2D-4E3F-8A9B-0C1D2E3F4A5B}", "_Tally",
    "{1C1C6F8B-2D3E-4F40-9BAC-1D2E3F4A5B6C}", "nimbratest", "{2D2D7A9C-3E4F-4051-ACBD-2E3F4A5B6C7D}",
    "1.0"};

// Add(x [, times = 1]) adds x times to the total and returns it; Split(total, half) writes
// half the total into its in/out argument; Fail(number, text) raises that error; Echo(x)
// returns x; Names()
// returns an array of two texts; Total is a property.
class Tally : public Object {
 public:
  std::string ClassName() const override { return "Tally"; }
  Variant Invoke(std::string_view name, InvokeKind kind, std::vector<Variant>& args) override {
    if (MemberNameIs(name, "Total")) {
      if (kind == InvokeKind::kPut) {
        RequireArgumentCount(args, 1, 1);
        total_ = args[0].ToDouble();
        return Variant();
      }
      RequireArgumentCount(args, 0, 0);
      return Variant::Double(total_);
    }
    if (MemberNameIs(name, "Add")) {
      RequireArgumentCount(args, 1, 2);
      total_ += args[0].ToDouble() * ArgumentOr(args, 1, Variant::Long(1)).ToDouble();
      return Variant::Double(total_);
    }
    if (MemberNameIs(name, "Split")) {
      RequireArgumentCount(args, 2, 2);
      args[1] = Variant::Double(args[0].ToDouble() / 2);
      return Variant::String("split");
    }
    if (MemberNameIs(name, "Fail")) {
      RequireArgumentCount(args, 2, 2);
      throw Error(static_cast<long>(args[0].ToDouble()), args[1].ToText(), "Tally.Fail");
    }
    if (MemberNameIs(name, "Echo")) {
      RequireArgumentCount(args, 1, 1);
      return args[0];
    }
    if (MemberNameIs(name, "Names")) {
      return Variant::Array(VariantArray::FromValues({Variant::String("one"), Variant::String("two")}));
    }
    throw RuntimeError(err::kNoSuchMember, name);
  }

 private:
  double total_ = 0;
};

long CreateTally(nimbra_component_object** object, nimbra_error_info* error) {
  return ExportNewObject([] { return std::make_shared<Tally>(); }, object, error);
}

const nimbra_class_factory kFactory = {CreateTally};

}  // namespace
}  // namespace nimbra

NIMBRA_COMPONENT_ENTRY_POINTS(nimbra::kTally, nimbra::kFactory)
