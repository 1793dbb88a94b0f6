#include "gui/ui/message_box.h"

#include <QMessageBox>
#include <QWidget>

namespace nimbra {
namespace {

QMessageBox::Icon BoxIcon(MessageIcon icon) {
  switch (icon) {
    case MessageIcon::kCritical:
      return QMessageBox::Critical;
    case MessageIcon::kExclamation:
      return QMessageBox::Warning;
    case MessageIcon::kQuestion:
      return QMessageBox::Question;
    case MessageIcon::kInformation:
      break;
  }
  return QMessageBox::Information;
}

QMessageBox::StandardButtons BoxButtons(MessageButtons buttons) {
  switch (buttons) {
    case MessageButtons::kOkCancel:
      return QMessageBox::Ok | QMessageBox::Cancel;
    case MessageButtons::kYesNo:
      return QMessageBox::Yes | QMessageBox::No;
    case MessageButtons::kYesNoCancel:
      return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case MessageButtons::kRetryCancel:
      return QMessageBox::Retry | QMessageBox::Cancel;
    case MessageButtons::kOk:
      break;
  }
  return QMessageBox::Ok;
}

MessageResult Answer(int button) {
  switch (button) {
    case QMessageBox::Ok:
      return MessageResult::kOk;
    case QMessageBox::Yes:
      return MessageResult::kYes;
    case QMessageBox::No:
      return MessageResult::kNo;
    case QMessageBox::Retry:
      return MessageResult::kRetry;
    default:
      return MessageResult::kCancel;  // Cancel, or the box closed by the window manager
  }
}

}  // namespace

void SetUpMessageBox(QMessageBox& box, const QString& text, MessageIcon icon,
                     MessageButtons buttons) {
  box.setWindowTitle("Nimbra Creator");
  // Texts of the job carry CR LF and lone CR breaks; the box shows each as one line break.
  QString shown = text;
  shown.replace("\r\n", "\n").replace('\r', '\n');
  box.setText(shown);
  box.setIcon(BoxIcon(icon));
  box.setStandardButtons(BoxButtons(buttons));
  // Enter answers the first button of the set (OK, Yes, Retry) whatever order the desktop lays
  // the buttons out in: GNOME's puts No before Yes, and would take the focus first.
  const QMessageBox::StandardButtons set = BoxButtons(buttons);
  for (QMessageBox::StandardButton first :
       {QMessageBox::Ok, QMessageBox::Yes, QMessageBox::Retry}) {
    if (set.testFlag(first)) {
      box.setDefaultButton(first);
      break;
    }
  }
}

MessageResult ShowMessageBox(const QString& text, MessageIcon icon, MessageButtons buttons,
                             bool setForeground, QWidget* parent) {
  QMessageBox box(parent);
  SetUpMessageBox(box, text, icon, buttons);
  if (setForeground) {
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    box.show();
    ForceForeground(box);
  }
  return Answer(box.exec());
}

void ForceForeground(QWidget& window) {
  if (window.isMinimized()) window.showNormal();
  window.show();
  window.raise();
  window.activateWindow();
}

}  // namespace nimbra
