#pragma once
// Password text boxes: the text shows as dots, and a button at the box's end ("Show password",
// the action "actShowPassword") shows it in clear while it is pressed down (checked). Hiding or
// disabling the box takes the button with it.
class QAction;
class QLineEdit;

namespace nimbra {

class Labels;

// Masks `edit` and adds the show button; returns the button's action.
QAction* MakePasswordField(const Labels& labels, QLineEdit* edit);

}  // namespace nimbra
