// The C interface libnimbra-objects: what a C program or Python's ctypes sees.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <string>

#include "objects/nimbra_objects.h"
#include "tests/support/env_guard.h"
#include "tests/support/file_bytes.h"
#include "tests/support/scratch_folder.h"

namespace {

using nimbra::test_support::ScopedEnv;
using nimbra::test_support::ScratchFolder;

// Each test gets its own Tally built through the C entry points. NIMBRA_REGISTRY is pointed at a
// scratch file, the component registers itself there through its exported DllRegisterServer, and a
// fresh object is created by ProgID. TearDown releases that object.
class CInterfaceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // This must come before registration, so the registration entries land in the scratch file.
    env_.Set("NIMBRA_REGISTRY", scratch_ / "registry.reg");
    // RTLD_NOW resolves every symbol at load time. The handle is never closed, so the library
    // stays loaded for the whole test.
    void* library = ::dlopen(NIMBRA_TEST_COMPONENT, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr);
    auto registerServer =
        reinterpret_cast<nimbra_register_function>(::dlsym(library, "DllRegisterServer"));
    ASSERT_EQ(registerServer(), 0);
    ASSERT_EQ(nimbra_object_create("nimbratest.Tally", &tally_), 0) << nimbra_error_description();
  }
  void TearDown() override { nimbra_object_release(tally_); }

  ScratchFolder scratch_{"objects-c-test"};
  ScopedEnv env_;
  nimbra_object* tally_ = nullptr;
};

TEST_F(CInterfaceTest, CallsByNameGiveResultsAndInOutArguments) {
  // These are zero-initialised, so each variant starts with no owned string or array.
  nimbra_variant args[2] = {};
  nimbra_variant result = {};
  nimbra_variant_set_long(&args[0], 4);
  nimbra_variant_set_double(&args[1], 2.5);
  ASSERT_EQ(nimbra_object_call(tally_, "add", args, 2, &result), 0);
  EXPECT_EQ(result.type, NIMBRA_DOUBLE);
  // The total starts at 0, so this is 4 * 2.5 = 10, returned as a double.
  EXPECT_EQ(result.value.number, 10);
  // Without a result the value is dropped; a string argument is read as a number.
  nimbra_variant_set_string(&args[0], "5");
  // With one argument, times defaults to 1, and "5" is read as 5, so the total becomes 15. A null
  // result pointer discards the return value.
  ASSERT_EQ(nimbra_object_call(tally_, "Add", args, 1, nullptr), 0);

  nimbra_variant_set_long(&args[0], 7);
  nimbra_variant_set_string(&args[1], "replaced");
  // Split writes 7 / 2 = 3.5 back into the caller's args[1], replacing the string with a double.
  ASSERT_EQ(nimbra_object_call(tally_, "Split", args, 2, &result), 0);
  EXPECT_EQ(result.type, NIMBRA_STRING);
  EXPECT_STREQ(result.value.string, "split");
  EXPECT_EQ(args[1].type, NIMBRA_DOUBLE);
  EXPECT_EQ(args[1].value.number, 3.5);

  ASSERT_EQ(nimbra_object_call(tally_, "Names", nullptr, 0, &result), 0);
  ASSERT_EQ(result.type, NIMBRA_ARRAY);
  ASSERT_EQ(result.value.array->count, 2u);
  EXPECT_EQ(result.value.array->lower, 0);
  EXPECT_STREQ(result.value.array->items[0].value.string, "one");

  nimbra_variant_set_double(&args[0], 0.25);
  // A put replaces the total of 15 with 0.25. The later get uses "total", because member names
  // match regardless of case.
  ASSERT_EQ(nimbra_object_invoke(tally_, "Total", NIMBRA_PUT, args, 1, nullptr), 0);
  ASSERT_EQ(nimbra_object_call(tally_, "total", nullptr, 0, &result), 0);
  EXPECT_EQ(result.value.number, 0.25);
  // Clearing frees the strings and arrays the variants own and resets their type.
  for (auto& arg : args) nimbra_variant_clear(&arg);
  nimbra_variant_clear(&result);
  EXPECT_EQ(result.type, NIMBRA_EMPTY);
}

TEST_F(CInterfaceTest, FailuresReturnTheNumberAndKeepTheDescription) {
  nimbra_variant args[2] = {};
  nimbra_variant_set_long(&args[0], 1000);
  nimbra_variant_set_string(&args[1], "Error writing settings file '/x'.");
  // The call's return value is the error number itself. Number, description and source all stay
  // readable afterwards.
  EXPECT_EQ(nimbra_object_call(tally_, "Fail", args, 2, nullptr), 1000);
  EXPECT_EQ(nimbra_error_number(), 1000);
  EXPECT_STREQ(nimbra_error_description(), "Error writing settings file '/x'.");
  EXPECT_STREQ(nimbra_error_source(), "Tally.Fail");
  for (auto& arg : args) nimbra_variant_clear(&arg);

  EXPECT_EQ(nimbra_object_call(tally_, "Missing", nullptr, 0, nullptr), 438);
  nimbra_variant bad = {};
  // An unknown type tag is refused with 13 before Echo runs.
  bad.type = 4242;
  EXPECT_EQ(nimbra_object_call(tally_, "Echo", &bad, 1, nullptr), 13);
  EXPECT_EQ(nimbra_object_call(nullptr, "Echo", nullptr, 0, nullptr), 5);

  // This is a non-null sentinel, so the next check shows that a failed create writes nullptr.
  nimbra_object* none = reinterpret_cast<nimbra_object*>(1);
  EXPECT_EQ(nimbra_object_create("nimbratest.Nothing", &none), 429);
  EXPECT_EQ(none, nullptr);
  EXPECT_STREQ(nimbra_error_description(), "Error creating object: nimbratest.Nothing");
}

}  // namespace
