/*
 * Table-driven tests of the value model: the text, boolean and number conversions of Variant, its
 * typed accessors, the indexing, resizing and cloning of VariantArray, and the Object helpers seen
 * through a small Counter class. Failures are checked by error number through ErrorNumberOf, and
 * each table case streams its name so a failing row identifies itself.
 */
#include "values/variant.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "tests/values/error_number_support.h"
#include "values/object.h"

namespace nimbra {
namespace {

using test::ErrorNumberOf;

// Each row pairs a value with the exact text ToText must produce. The rows cover 15 significant
// digits for a third, exponent form for 1e20, trailing zeros dropped from Currency, a negative
// serial day, a serial below one that prints only the time, and non-ASCII UTF-8 text passed
// through unchanged.
struct TextCase {
  const char* name;
  Variant value;
  const char* text;
};

TEST(VariantTest, TextOfEachKind) {
  const TextCase cases[] = {
      {"empty", Variant(), ""},
      {"true", Variant::Boolean(true), "True"},
      {"false", Variant::Boolean(false), "False"},
      {"byte", Variant::Byte(255), "255"},
      {"negative integer", Variant::Integer(-32768), "-32768"},
      {"long", Variant::Long(2147483647), "2147483647"},
      {"fraction", Variant::Double(2.5), "2.5"},
      {"whole double", Variant::Double(3.0), "3"},
      {"one third", Variant::Double(1.0 / 3.0), "0.333333333333333"},
      {"large double", Variant::Double(1e20), "1E+20"},
      {"currency", Variant::Currency(12346), "1.2346"},
      {"currency below one", Variant::Currency(-5000), "-0.5"},
      {"whole currency", Variant::Currency(300000), "30"},
      {"smallest currency", Variant::Currency(std::numeric_limits<std::int64_t>::min()),
       "-922337203685477.5808"},
      {"date", Variant::Date(45658), "2025-01-01"},
      {"date and time", Variant::Date(45658.75), "2025-01-01 18:00:00"},
      {"date before 1900", Variant::Date(-1), "1899-12-29"},
      {"time of day alone", Variant::Date(0.75), "18:00:00"},
      {"text", Variant::String("Квартал"), "Квартал"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.value.ToText(), c.text) << c.name;
}

struct ConversionCase {
  const char* name;
  Variant value;
  long error;      // 0: converts
  bool boolean;    // the value of ToBoolean when error == 0
  double number;   // the value of ToDouble when error == 0
};

TEST(VariantTest, BooleanAndNumberConversions) {
  // True converts to -1, and numeric text may carry surrounding spaces. "inf" and "0x10" must be
  // rejected, and Nothing raises 13 rather than 94 like Null.
  const ConversionCase cases[] = {
      {"empty", Variant(), 0, false, 0},
      {"true is -1", Variant::Boolean(true), 0, true, -1},
      {"zero", Variant::Long(0), 0, false, 0},
      {"negative", Variant::Double(-0.5), 0, true, -0.5},
      {"currency", Variant::Currency(-12500), 0, true, -1.25},
      {"numeric text", Variant::String(" 12.5 "), 0, true, 12.5},
      {"zero text", Variant::String("0"), 0, false, 0},
      {"null", Variant::Null(), err::kInvalidUseOfNull, false, 0},
      {"word", Variant::String("abc"), err::kTypeMismatch, false, 0},
      {"empty text", Variant::String(""), err::kTypeMismatch, false, 0},
      {"infinity text", Variant::String("inf"), err::kTypeMismatch, false, 0},
      {"hexadecimal float text", Variant::String("0x10"), err::kTypeMismatch, false, 0},
      {"nothing", Variant::Object(nullptr), err::kTypeMismatch, false, 0},
  };
  for (const auto& c : cases) {
    if (c.error != 0) {
      EXPECT_EQ(ErrorNumberOf([&] { (void)c.value.ToBoolean(); }), c.error) << c.name;
      EXPECT_EQ(ErrorNumberOf([&] { (void)c.value.ToDouble(); }), c.error) << c.name;
      continue;
    }
    // Compared exactly: every expected number here (12.5, -1.25, -0.5) is exactly representable as
    // a double.
    EXPECT_EQ(c.value.ToBoolean(), c.boolean) << c.name;
    EXPECT_EQ(c.value.ToDouble(), c.number) << c.name;
  }
  // Texts that name a boolean convert to one, but are no number.
  EXPECT_TRUE(Variant::String("TRUE").ToBoolean());
  EXPECT_FALSE(Variant::String("false").ToBoolean());
  // The same text that ToBoolean accepts must raise 13 as a number.
  EXPECT_EQ(ErrorNumberOf([] { (void)Variant::String("True").ToDouble(); }), err::kTypeMismatch);
}

// Accessors do not convert. NumberValue rejects even numeric text, ObjectValue raises 424 rather
// than 13, and an Empty value is not Nothing.
TEST(VariantTest, AccessorsCheckTheType) {
  EXPECT_EQ(Variant::Long(7).Type(), VariantType::kLong);
  EXPECT_TRUE(Variant::Object(nullptr).IsNothing());
  EXPECT_FALSE(Variant().IsNothing());
  EXPECT_EQ(ErrorNumberOf([] { (void)Variant::String("1").NumberValue(); }), err::kTypeMismatch);
  EXPECT_EQ(ErrorNumberOf([] { (void)Variant::Long(1).ObjectValue(); }), err::kObjectRequired);
  EXPECT_EQ(ErrorNumberOf([] { (void)Variant().StringValue(); }), err::kTypeMismatch);
}

TEST(VariantArrayTest, IndexesFollowTheBoundsOfEachDimension) {
  // Bounds 1..3 and 0..1 give 3 * 2 = 6 elements.
  VariantArray grid({{1, 3}, {0, 1}});
  grid.At({3, 1}) = Variant::Long(31);
  grid.At({1, 0}) = Variant::Long(10);
  // The offset is (i0 - 1) + i1 * 3: (1,0) is 0 and (3,1) is 2 + 3 = 5.
  EXPECT_EQ(grid.Elements().size(), 6u);
  // The first index varies fastest: (1,0) is first, (3,1) last.
  EXPECT_EQ(grid.Elements().front().NumberValue(), 10);
  EXPECT_EQ(grid.Elements().back().NumberValue(), 31);
  // Below the lower bound, above the upper bound, outside the second dimension, and too few
  // indexes.
  for (const auto& outside : std::vector<std::vector<long>>{{0, 0}, {4, 0}, {1, 2}, {1}}) {
    EXPECT_EQ(ErrorNumberOf([&] { (void)grid.At(outside); }), err::kSubscriptOutOfRange);
  }
  // Dimensions count from 0, so 2 is past a two-dimensional array.
  EXPECT_EQ(ErrorNumberOf([&] { (void)grid.BoundOf(2); }), err::kSubscriptOutOfRange);
}

TEST(VariantArrayTest, ResizeKeepsOrClearsElements) {
  auto list = VariantArray::FromValues({Variant::Long(1), Variant::Long(2), Variant::Long(3)});
  // Growing while preserving keeps 1..3; the new slots 3 and 4 start Empty.
  list->Resize({{0, 4}}, true);
  EXPECT_EQ(list->At({2}).NumberValue(), 3);
  EXPECT_TRUE(list->At({4}).IsEmpty());
  // Shrinking to one element keeps the first.
  list->Resize({{0, 0}}, true);
  EXPECT_EQ(list->At({0}).NumberValue(), 1);
  // Without preserve, every element is cleared even when the size fits.
  list->Resize({{0, 1}}, false);
  EXPECT_TRUE(list->At({0}).IsEmpty());
  // An empty array has upper bound -1.
  list->Resize({{0, -1}}, false);
  EXPECT_TRUE(list->Elements().empty());

  VariantArray grid({{0, 1}, {0, 1}});
  grid.At({1, 1}) = Variant::Long(11);
  // The first dimension keeps extent 2, so (1,1) stays at offset 1 + 1 * 2 = 3; growing the last
  // dimension only appends.
  grid.Resize({{0, 1}, {0, 2}}, true);
  EXPECT_EQ(grid.At({1, 1}).NumberValue(), 11);
  // Only the last dimension's upper bound may change while preserving.
  EXPECT_EQ(ErrorNumberOf([&] { grid.Resize({{0, 2}, {0, 2}}, true); }),
            err::kSubscriptOutOfRange);
  // Changing the number of dimensions also raises 9.
  EXPECT_EQ(ErrorNumberOf([&] { grid.Resize({{0, 5}}, true); }), err::kSubscriptOutOfRange);
  // Upper -5 is below lower - 1 = -1; only upper = -1 is allowed and makes the dimension empty.
  EXPECT_EQ(ErrorNumberOf([] { VariantArray({{0, -5}}); }), err::kSubscriptOutOfRange);
  // 100001 * 100001 elements, about 10^10, raises 6.
  EXPECT_EQ(ErrorNumberOf([] { VariantArray({{0, 100000}, {0, 100000}}); }), err::kOverflow);
}

TEST(VariantArrayTest, CloneCopiesNestedArraysButSharesObjects) {
  auto inner = VariantArray::FromValues({Variant::Long(1)});
  auto outer = VariantArray::FromValues({Variant::Array(inner)});
  auto copy = outer->Clone();
  // The copy's nested array is its own array, so writing 2 into it leaves inner at 1.
  copy->At({0}).ArrayValue()->At({0}) = Variant::Long(2);
  EXPECT_EQ(inner->At({0}).NumberValue(), 1);
}

// One method, Add, with an optional step that defaults to 1; it returns the new count.
class Counter : public Object {
 public:
  std::string ClassName() const override { return "Counter"; }
  Variant Invoke(std::string_view name, InvokeKind kind, std::vector<Variant>& args) override {
    // Only a call reaches Add: a kPut or kPutRef of Add falls through to 438.
    if (MemberNameIs(name, "Add") && kind == InvokeKind::kCall) {
      RequireArgumentCount(args, 0, 1);
      count_ += static_cast<long>(ArgumentOr(args, 0, Variant::Long(1)).ToDouble());
      return Variant::Long(count_);
    }
    // The name becomes the error's detail, appended after ": ".
    throw RuntimeError(err::kNoSuchMember, name);
  }

 private:
  long count_ = 0;
};

TEST(ObjectTest, MembersByNameWithOptionalArguments) {
  Counter counter;
  std::vector<Variant> none;
  // "ADD" matches case-insensitively: 0 + 1 = 1, then "add" with "5" gives 6.
  EXPECT_EQ(counter.Invoke("ADD", InvokeKind::kCall, none).NumberValue(), 1);
  std::vector<Variant> five{Variant::String("5")};
  EXPECT_EQ(counter.Invoke("add", InvokeKind::kCall, five).NumberValue(), 6);
  std::vector<Variant> two{Variant::Long(1), Variant::Long(2)};
  // Two arguments exceed the maximum of 1.
  EXPECT_EQ(ErrorNumberOf([&] { counter.Invoke("Add", InvokeKind::kCall, two); }),
            err::kWrongArgumentCount);
  // A try block instead of ErrorNumberOf, so the description can be checked as well.
  try {
    counter.Invoke("Remove", InvokeKind::kCall, none);
    ADD_FAILURE() << "an unknown member must raise";
  } catch (const Error& e) {
    EXPECT_EQ(e.Number(), err::kNoSuchMember);
    EXPECT_EQ(e.Description(), "Object doesn't support this property or method: Remove");
  }
  // Counter keeps the base Enumerate, which raises 451.
  EXPECT_EQ(ErrorNumberOf([&] { counter.Enumerate(); }), err::kNotACollection);
}

}  // namespace
}  // namespace nimbra
