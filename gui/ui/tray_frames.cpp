/*
 * Draws the tray icons at run time on transparent 16x16 pixmaps. Each icon starts from the same
 * page: a grey outline with three red text lines. A progress frame adds a blue dot placed on a
 * circle round the page. The finished icon adds a green check mark instead.
 */
#include "gui/ui/tray_frames.h"

#include <QPainter>
#include <QPixmap>
#include <cmath>

namespace nimbra {
namespace {

constexpr int kSize = 16;

QPixmap Blank() {
  QPixmap pixmap(kSize, kSize);
  pixmap.fill(Qt::transparent);
  return pixmap;
}

void DrawPage(QPainter& painter) {
  painter.setPen(QPen(QColor(60, 60, 60), 1));
  painter.setBrush(Qt::white);
  painter.drawRect(3, 1, 9, 13);
  painter.setPen(QPen(QColor(170, 40, 40), 1));
  // y takes 4, 7 and 10, giving three lines inside the page rectangle that spans rows 1 to 14.
  for (int y = 4; y <= 10; y += 3) painter.drawLine(5, y, 10, y);
}

}  // namespace

QIcon TrayFrame(int n) {
  QPixmap pixmap = Blank();
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  DrawPage(painter);
  // A dot that runs round the page, one twelfth of the circle per frame.
  const double angle = (n % kTrayFrameCount) * 2 * M_PI / kTrayFrameCount - M_PI / 2;
  // The circle has radius 6 about (7.5, 7.5). Frame 0 gives angle -π/2, so the dot is at (7.5,
  // 1.5) at the top. Frame 3 gives angle 0, so the dot is at (13.5, 7.5) on the right.
  const QPointF centre(7.5 + 6.0 * std::cos(angle), 7.5 + 6.0 * std::sin(angle));
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(30, 110, 200));
  painter.drawEllipse(centre, 2.2, 2.2);
  // Painting is ended before the pixmap is handed to the icon.
  painter.end();
  return QIcon(pixmap);
}

QIcon FinishedIcon() {
  QPixmap pixmap = Blank();
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  DrawPage(painter);
  painter.setPen(QPen(QColor(20, 150, 40), 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  painter.drawPolyline(QPolygonF({QPointF(4, 9), QPointF(7, 12), QPointF(13, 4)}));
  painter.end();
  return QIcon(pixmap);
}

}  // namespace nimbra
