#pragma once
// The message boxes of gui: caption "Nimbra Creator", the icon and buttons asked for, modal.
#include <QString>

#include "gui/user_interface/messages.h"

class QMessageBox;
class QWidget;

namespace nimbra {

// Fills `box` (caption, text, icon, buttons, default button) for the message.
void SetUpMessageBox(QMessageBox& box, const QString& text, MessageIcon icon,
                     MessageButtons buttons);

// Shows the message modally and returns the answer. `setForeground` raises and activates the
// box (where the window system lets a program do that).
MessageResult ShowMessageBox(const QString& text, MessageIcon icon, MessageButtons buttons,
                             bool setForeground, QWidget* parent = nullptr);

// Brings a window to the front and gives it the keyboard: shown, raised, activated, restored
// when minimised. X11 window managers usually allow it; Wayland lets no program take the focus
// itself, so there the window at most asks for attention.
void ForceForeground(QWidget& window);

}  // namespace nimbra
