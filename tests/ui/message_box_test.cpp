// The message boxes of gui: caption, icon and buttons as asked, and the answer of the button the
// person presses.
#include "gui/ui/message_box.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QMessageBox>
#include <QPushButton>

#include "qt_app_support.h"

namespace nimbra {
namespace {

// Each case gives the icon and button set asked for, the Qt icon and standard buttons the box must
// show, the button the simulated person presses, the answer ShowMessageBox must then return, and
// the default button; in these cases the default is always the first button of the set: Ok, Yes or
// Retry.
TEST(MessageBox, ShowsWhatWasAskedAndReturnsTheButtonPressed) {
  // A QApplication must exist before any widget is built.
  test::Application();
  struct Case {
    MessageIcon icon;
    MessageButtons buttons;
    QMessageBox::Icon shownIcon;
    QMessageBox::StandardButtons shownButtons;
    QMessageBox::StandardButton pressed;
    MessageResult answer;
    QMessageBox::StandardButton enter;  // the default button, which Enter presses
  };
  const std::vector<Case> cases = {
      {MessageIcon::kCritical, MessageButtons::kOk, QMessageBox::Critical, QMessageBox::Ok,
       QMessageBox::Ok, MessageResult::kOk, QMessageBox::Ok},
      {MessageIcon::kInformation, MessageButtons::kOkCancel, QMessageBox::Information,
       QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel, MessageResult::kCancel,
       QMessageBox::Ok},
      {MessageIcon::kQuestion, MessageButtons::kYesNo, QMessageBox::Question,
       QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes, MessageResult::kYes, QMessageBox::Yes},
      {MessageIcon::kExclamation, MessageButtons::kYesNoCancel, QMessageBox::Warning,
       QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::No,
       MessageResult::kNo, QMessageBox::Yes},
      {MessageIcon::kExclamation, MessageButtons::kRetryCancel, QMessageBox::Warning,
       QMessageBox::Retry | QMessageBox::Cancel, QMessageBox::Retry, MessageResult::kRetry,
       QMessageBox::Retry},
  };
  for (const auto& c : cases) {
    QString caption, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    QMessageBox::StandardButton enter = QMessageBox::NoButton;
    // Registered before the call because ShowMessageBox blocks until the box closes; the callback
    // runs from the box's own event loop, copies what the box shows into the locals and presses
    // c.pressed, which closes the box and decides the answer that is returned.
    test::WhenModalShown([&](QWidget& window) {
      auto& box = dynamic_cast<QMessageBox&>(window);
      caption = box.windowTitle();
      text = box.text();
      icon = box.icon();
      buttons = box.standardButtons();
      // Maps the default push button back to its standard button, giving NoButton when the box has
      // no default.
      enter = box.standardButton(box.defaultButton());
      box.button(c.pressed)->click();
    });
    // The caption is fixed, and both a \r\n pair and a lone \r in the text come out as \n.
    EXPECT_EQ(ShowMessageBox("Line1\r\nLine2\rLine3", c.icon, c.buttons, true), c.answer);
    EXPECT_EQ(caption, "Nimbra Creator");
    EXPECT_EQ(text, "Line1\nLine2\nLine3");
    EXPECT_EQ(icon, c.shownIcon);
    EXPECT_EQ(buttons, c.shownButtons);
    EXPECT_EQ(enter, c.enter);
  }
}

}  // namespace
}  // namespace nimbra
