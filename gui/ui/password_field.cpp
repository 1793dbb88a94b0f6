/*
 * Turns a line edit into a password box. The text is masked, and a checkable trailing action
 * switches between masked and clear echo each time it toggles. The icon comes from the icon theme,
 * or from an eye drawn in the box's text colour when the theme has none.
 */
#include "gui/ui/password_field.h"

#include <QAction>
#include <QIcon>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include "settings/localisation.h"

namespace nimbra {
namespace {

// An eye, drawn when the desktop's icon theme has none (a bare X server has no theme).
QIcon DrawnEye(const QColor& ink) {
  QPixmap pixmap(32, 32);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(ink, 2.5));
  QPainterPath outline;
  outline.moveTo(3, 16);
  // Two quadratic curves from (3,16) to (29,16), one arching up and one down, make the eye's
  // outline on the 32-pixel square.
  outline.quadTo(16, 3, 29, 16);
  outline.quadTo(16, 29, 3, 16);
  painter.drawPath(outline);
  painter.setBrush(ink);
  painter.drawEllipse(QPointF(16, 16), 4.5, 4.5);
  return QIcon(pixmap);
}

}  // namespace

QAction* MakePasswordField(const Labels& labels, QLineEdit* edit) {
  edit->setEchoMode(QLineEdit::Password);
  // QIcon::fromTheme returns the drawn eye only when the theme lacks the named icon. The drawn eye
  // uses the box's text colour so it matches the box's palette.
  const QIcon icon = QIcon::fromTheme("view-reveal-symbolic",
                                      DrawnEye(edit->palette().color(QPalette::WindowText)));
  QAction* show = edit->addAction(icon, QLineEdit::TrailingPosition);
  show->setObjectName("actShowPassword");
  show->setCheckable(true);
  show->setToolTip(QString::fromStdString(labels.Localize("[L170]Show password")));
  // A checked action shows the text in clear, and unchecking masks it again.
  QObject::connect(show, &QAction::toggled, edit, [edit](bool shown) {
    edit->setEchoMode(shown ? QLineEdit::Normal : QLineEdit::Password);
  });
  return show;
}

}  // namespace nimbra
