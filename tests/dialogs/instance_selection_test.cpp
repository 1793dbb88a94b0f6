// Choosing the printer whose options are edited: asked only when there is a choice.
#include <gtest/gtest.h>

#include "gui/dialogs/instance_selection.h"

namespace nimbra {
namespace {

TEST(InstanceSelection, AsksOnlyWhenSeveralPrintersAreOnThePort) {
  std::vector<std::vector<std::string>> asked;
  std::optional<std::string> answer;
  const PrinterPicker pick = [&](const std::vector<std::string>& names) {
    asked.push_back(names);
    return answer;
  };
  EXPECT_EQ(SelectPrinter({}, pick), "");
  EXPECT_EQ(SelectPrinter({"Nimbra_Creator"}, pick), "Nimbra_Creator");
  EXPECT_TRUE(asked.empty());

  answer = "Nimbra_Creator_[Invoices]";
  EXPECT_EQ(SelectPrinter({"Nimbra_Creator_[Invoices]", "Nimbra_Creator", "Archive"}, pick),
            "Nimbra_Creator_[Invoices]");
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0], (std::vector<std::string>{"Archive", "Nimbra_Creator",
                                                "Nimbra_Creator_[Invoices]"}));
  // Cancelled: no printer at all, which differs from the empty name of an empty port.
  answer.reset();
  EXPECT_EQ(SelectPrinter({"A", "B"}, pick), std::nullopt);
}

}  // namespace
}  // namespace nimbra
