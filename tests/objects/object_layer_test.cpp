// The object layer through its C++ side: registration entries written and removed by a
// component's entry points, creation by ProgID, calls by name, in/out arguments, and errors.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "objects/component_registration.h"
#include "objects/nimbra_objects.h"
#include "objects/object_factory.h"
#include "platform/registry.h"
#include "tests/support/error_of.h"
#include "tests/support/env_guard.h"
#include "tests/support/file_bytes.h"
#include "tests/support/scratch_folder.h"

namespace nimbra {
namespace {

using test_support::ErrorOf;
using test_support::ReadFileBytes;
using test_support::ScopedEnv;
using test_support::ScratchFolder;
using test_support::WriteFileBytes;

// These GUIDs are the ones in the test component's class description, so registration can be
// checked entry by entry.
const std::string kComponent = NIMBRA_TEST_COMPONENT;
const std::string kClsid = "{0B0B5E7A-1C2D-4E3F-8A9B-0C1D2E3F4A5B}";
const std::string kIid = "{1C1C6F8B-2D3E-4F40-9BAC-1D2E3F4A5B6C}";
const std::string kLibid = "{2D2D7A9C-3E4F-4051-ACBD-2E3F4A5B6C7D}";
// This is existing content in another program's section, with CRLF line ends. It lets the test
// prove that registering and unregistering touch only the class's own keys.
const std::string kOtherContent =
    "; kept as it is\r\n"
    "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Varnell inc.\\PDF Printer\\Settings]\r\n"
    "\"AppFolder\"=\"/opt/app\"\r\n";

// The named export is loaded and called, with -1 returned when the library or symbol is missing,
// so that case is never mistaken for a real 0 or 1 result. The handle is never closed, so every
// call reaches the same loaded copy and its live-object count.
long CallEntryPoint(const char* name) {
  void* library = ::dlopen(kComponent.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!library) return -1;
  auto function = reinterpret_cast<nimbra_register_function>(::dlsym(library, name));
  return function ? function() : -1;
}

class ObjectLayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Every test starts from a registry file holding only kOtherContent.
    env_.Set("NIMBRA_REGISTRY", registry_);
    WriteFileBytes(registry_, kOtherContent);
  }
  // Arguments are taken by value, so in/out changes are lost. Tests that check them call Invoke
  // directly.
  Variant Call(const ObjectPtr& object, std::string_view name, std::vector<Variant> args = {}) {
    return object->Invoke(name, InvokeKind::kCall, args);
  }

  ScratchFolder scratch_{"objects-test"};
  std::string registry_ = scratch_ / "registry.reg";
  ScopedEnv env_;
};

TEST_F(ObjectLayerTest, RegistrationWritesTheClassEntriesAndUnregistrationRemovesExactlyThem) {
  // This runs the external register tool through the shell, with both paths single-quoted.
  ASSERT_EQ(std::system(("'" + std::string(NIMBRA_REGISTER_TOOL) + "' '" + kComponent + "'").c_str()), 0);
  // A path ending in a backslash reads the key's default value; otherwise the last part names a
  // value.
  const struct {
    std::string path;
    std::string value;
  } entries[] = {
      {"HKCR\\nimbratest.Tally\\", "Tally"},
      {"HKCR\\nimbratest.Tally\\CLSID\\", kClsid},
      {"HKCR\\CLSID\\" + kClsid + "\\", "Tally"},
      {"HKCR\\CLSID\\" + kClsid + "\\InprocServer32\\", kComponent},
      {"HKCR\\CLSID\\" + kClsid + "\\InprocServer32\\ThreadingModel", "Apartment"},
      {"HKCR\\CLSID\\" + kClsid + "\\ProgID\\", "nimbratest.Tally"},
      {"HKCR\\CLSID\\" + kClsid + "\\TypeLib\\", kLibid},
      {"HKCR\\CLSID\\" + kClsid + "\\Version\\", "1.0"},
      {"HKCR\\Interface\\" + kIid + "\\", "_Tally"},
      {"HKCR\\Interface\\" + kIid + "\\TypeLib\\", kLibid},
      {"HKCR\\Interface\\" + kIid + "\\TypeLib\\Version", "1.0"},
      {"HKCR\\TypeLib\\" + kLibid + "\\1.0\\", "nimbratest"},
  };
  for (const auto& entry : entries) {
    SCOPED_TRACE(entry.path);
    // value_or turns a missing entry into readable text in the failure message.
    EXPECT_EQ(RegistryRead(entry.path).value_or("<missing>"), entry.value);
  }
  EXPECT_EQ(RegistryRead("HKLM\\SOFTWARE\\Varnell inc.\\PDF Printer\\Settings\\AppFolder"), "/opt/app");

  // -u unregisters, which must remove every entry listed above.
  ASSERT_EQ(std::system(("'" + std::string(NIMBRA_REGISTER_TOOL) + "' -u '" + kComponent + "'").c_str()), 0);
  for (const auto& entry : entries) {
    SCOPED_TRACE(entry.path);
    EXPECT_EQ(RegistryRead(entry.path), std::nullopt);
  }
  // Nothing of the class is left, and what others wrote stays.
  const std::string after = ReadFileBytes(registry_);
  // No classes-root section may remain, not even as an empty key.
  EXPECT_EQ(after.find("HKEY_CLASSES_ROOT"), std::string::npos) << after;
  // rfind with position 0 is a prefix check: the file must still begin with the foreign comment
  // line.
  EXPECT_EQ(after.rfind("; kept as it is", 0), 0u) << after;
  EXPECT_EQ(RegistryRead("HKLM\\SOFTWARE\\Varnell inc.\\PDF Printer\\Settings\\AppFolder"), "/opt/app");
}

TEST_F(ObjectLayerTest, ObjectMadeByProgIdIsCalledByNameWithOptionalAndInOutArguments) {
  ASSERT_EQ(CallEntryPoint("DllRegisterServer"), 0);
  ObjectPtr tally = CreateObject("nimbratest.Tally");
  ASSERT_TRUE(tally);
  EXPECT_EQ(tally->ClassName(), "Tally");
  // 0 + 2 * 1 = 2. Then 2 + 3 * 2 = 8, with a Long and an Integer mixed.
  EXPECT_EQ(Call(tally, "add", {Variant::Long(2)}).ToDouble(), 2);          // times defaults to 1
  EXPECT_EQ(Call(tally, "ADD", {Variant::Long(3), Variant::Integer(2)}).ToDouble(), 8);
  std::vector<Variant> put = {Variant::Double(1.5)};
  tally->Invoke("total", InvokeKind::kPut, put);
  EXPECT_EQ(Call(tally, "Total").ToDouble(), 1.5);

  // The second argument starts empty; Split fills it with 9 / 2 = 4.5 as a double.
  std::vector<Variant> split = {Variant::Long(9), Variant()};
  EXPECT_EQ(tally->Invoke("Split", InvokeKind::kCall, split).ToText(), "split");
  EXPECT_EQ(split[1].Type(), VariantType::kDouble);
  EXPECT_EQ(split[1].ToDouble(), 4.5);

  Variant names = Call(tally, "Names");
  ASSERT_TRUE(names.IsArray());
  // Names comes back as a one-dimensional array with bounds 0..1.
  EXPECT_EQ(names.ArrayValue()->BoundOf(0).lower, 0);
  EXPECT_EQ(names.ArrayValue()->BoundOf(0).upper, 1);
  EXPECT_EQ(names.ArrayValue()->Elements()[1].ToText(), "two");
}

TEST_F(ObjectLayerTest, ValuesCrossTheComponentBoundaryWithTheirTypes) {
  ASSERT_EQ(CallEntryPoint("DllRegisterServer"), 0);
  ObjectPtr tally = CreateObject("nimbratest.Tally");
  // A bound of {1, 0} means lower 1, upper 0 and no elements. This checks that an empty array
  // keeps a non-zero lower bound across the boundary.
  auto empty = std::make_shared<VariantArray>(std::vector<VariantArray::Bound>{{1, 0}});
  const Variant values[] = {
      Variant(),
      Variant::Null(),
      Variant::Boolean(true),
      Variant::Byte(200),
      Variant::Integer(-300),
      Variant::Long(70000),
      Variant::Double(2.25),
      Variant::Date(45000.5),
      Variant::String("Gr\xC3\xBC\xC3\x9F" "e \"quoted\""),
      Variant::String(""),
      Variant::Array(VariantArray::FromValues({Variant::String("a"), Variant::Long(1)})),
      Variant::Array(empty),
  };
  for (const Variant& value : values) {
    SCOPED_TRACE(static_cast<int>(value.Type()));
    Variant back = Call(tally, "Echo", {value});
    EXPECT_EQ(back.Type(), value.Type());
    // Arrays are compared by lower bound and element count. Null has no text to compare, so only
    // its type is checked.
    if (value.IsArray()) {
      EXPECT_EQ(back.ArrayValue()->BoundOf(0).lower, value.ArrayValue()->BoundOf(0).lower);
      EXPECT_EQ(back.ArrayValue()->Elements().size(), value.ArrayValue()->Elements().size());
    } else if (!value.IsNull()) {
      EXPECT_EQ(back.ToText(), value.ToText());
    }
  }
  // The C form has no fixed-point type: an amount comes back as the double of its value.
  const Variant amount = Call(tally, "Echo", {Variant::Currency(12345)});
  EXPECT_EQ(amount.Type(), VariantType::kDouble);
  EXPECT_EQ(amount.ToDouble(), 1.2345);
}

TEST_F(ObjectLayerTest, ErrorsOfTheComponentKeepTheirNumberAndDescription) {
  ASSERT_EQ(CallEntryPoint("DllRegisterServer"), 0);
  ObjectPtr tally = CreateObject("nimbratest.Tally");
  // ErrorOf runs the lambda and returns the Error it throws.
  Error raised = ErrorOf([&] {
    Call(tally, "Fail", {Variant::Long(1001), Variant::String("No compatible printers found.")});
  });
  EXPECT_EQ(raised.Number(), 1001);
  EXPECT_EQ(raised.Description(), "No compatible printers found.");
  EXPECT_EQ(raised.Source(), "Tally.Fail");

  EXPECT_EQ(ErrorOf([&] { Call(tally, "NoSuchThing"); }).Number(), 438);
  // Add needs one or two arguments, so none fails the count check.
  EXPECT_EQ(ErrorOf([&] { Call(tally, "Add"); }).Number(), 450);
  // An object cannot be handed to another library's object.
  EXPECT_EQ(ErrorOf([&] { Call(tally, "Echo", {Variant::Object(tally)}); }).Number(), 13);
  // This is a 2x2 two-dimensional array. Only a one-dimensional array crosses, so this is refused
  // with the same 13 as the object.
  auto square = std::make_shared<VariantArray>(std::vector<VariantArray::Bound>{{0, 1}, {0, 1}});
  EXPECT_EQ(ErrorOf([&] { Call(tally, "Echo", {Variant::Array(square)}); }).Number(), 13);
}

TEST_F(ObjectLayerTest, ClassesThatCannotBeReachedAreError429WithTheirName) {
  ASSERT_EQ(CallEntryPoint("DllRegisterServer"), 0);
  // A second ProgID whose CLSID the library does not serve, and one whose library is missing.
  RegistryWriteValue("HKCR\\nimbratest.Stranger\\CLSID", "", "{00000000-0000-0000-0000-000000000001}");
  RegistryWriteValue("HKCR\\CLSID\\{00000000-0000-0000-0000-000000000001}\\InprocServer32", "", kComponent);
  RegistryWriteValue("HKCR\\nimbratest.Lost\\CLSID", "", "{00000000-0000-0000-0000-000000000002}");
  RegistryWriteValue("HKCR\\CLSID\\{00000000-0000-0000-0000-000000000002}\\InprocServer32", "",
                     scratch_ / "missing.so");
  // The empty name and the backslash-containing name are also refused, though the latter is a real
  // key path under Tally's ProgID. Every case gives 429 with the name echoed.
  for (const std::string progId : {"nimbratest.Unknown", "nimbratest.Stranger", "nimbratest.Lost",
                                   "", "nimbratest.Tally\\CLSID"}) {
    SCOPED_TRACE(progId);
    Error e = ErrorOf([&] { CreateObject(progId); });
    EXPECT_EQ(e.Number(), 429);
    EXPECT_EQ(e.Description(), "Error creating object: " + progId);
  }
  // ProgIDs are key names, so their case does not matter.
  EXPECT_EQ(CreateObject("NimbraTest.TALLY")->ClassName(), "Tally");
}

TEST_F(ObjectLayerTest, LibraryCanBeUnloadedOnlyWhenNoObjectIsAlive) {
  ASSERT_EQ(CallEntryPoint("DllRegisterServer"), 0);
  // 0 means the library may be unloaded, because no object is alive. The live object makes it 1,
  // and leaving the scope drops it back to 0.
  ASSERT_EQ(CallEntryPoint("DllCanUnloadNow"), 0);
  {
    ObjectPtr tally = CreateObject("nimbratest.Tally");
    EXPECT_EQ(CallEntryPoint("DllCanUnloadNow"), 1);
  }
  EXPECT_EQ(CallEntryPoint("DllCanUnloadNow"), 0);
}

}  // namespace
}  // namespace nimbra
