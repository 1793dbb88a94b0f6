// Writes PDF documents as desktop applications print them, for the end-to-end tests and the
// benchmarks of the print road: real embedded fonts (TrueType subsets, also Cyrillic and CJK),
// vector drawing, a photo, transparency, a form field, and pages of several sizes.
//
//   make_application_pdfs <folder>
//
// Writes text.pdf (A4), letter.pdf (US Letter), drawing.pdf (A3 landscape), mixed.pdf (A4,
// Letter, A3 landscape, A5), photo.pdf, transparency.pdf and form.pdf into the folder.
#include <QtCore/QDir>
#include <QtCore/QRandomGenerator>
#include <QtGui/QFont>
#include <QtGui/QFontDatabase>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtGui/QPageLayout>
#include <QtGui/QPageSize>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtGui/QPdfWriter>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFWriter.hh>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// One page of a document. Its size and orientation set the layout before the page is started, and
// draw paints it given the page's full rectangle in points.
struct Page {
  QPageSize size;
  QPageLayout::Orientation orientation;
  std::function<void(QPainter&, QRectF)> draw;
};

QFont Font(const char* family, double points) {
  QFont font(family);
  font.setPointSizeF(points);
  // Only the named family: a missing font must fail the check, not be replaced silently.
  font.setStyleStrategy(QFont::NoFontMerging);
  return font;
}

// Coordinates are points from the top left, since Write sets the resolution to 72. y is the text
// baseline.
void Text(QPainter& p, const char* family, double points, double x, double y, const QString& s) {
  p.setFont(Font(family, points));
  p.drawText(QPointF(x, y), s);
}

void Heading(QPainter& p, const QString& s) { Text(p, "DejaVu Sans", 18, 56, 72, s); }

// Text with several fonts and scripts, one paragraph per line.
void DrawText(QPainter& p, QRectF) {
  Heading(p, "Quarterly report");
  double y = 110;
  const char* latin[] = {
      "The quick brown fox jumps over the lazy dog, twice: 0123456789.",
      "Sales grew by 12 % in the third quarter; costs fell (see table 3).",
      "Fees, offices and efficiency: ligatures stay searchable text."};
  for (const char* line : latin) {
    Text(p, "Liberation Serif", 12, 56, y, line);
    y += 18;
  }
  // These families are checked in main, so the run stops before writing if one is missing rather
  // than drawing with another font.
  Text(p, "DejaVu Sans", 12, 56, y, QString::fromUtf8("Съешь же ещё этих мягких французских булок."));
  y += 18;
  Text(p, "DejaVu Sans Mono", 11, 56, y, QString::fromUtf8("Отчёт за квартал: выручка 1 234 567 руб."));
  y += 18;
  Text(p, "Droid Sans Fallback", 12, 56, y, QString::fromUtf8("季度报告：销售额增长百分之十二。"));
  y += 18;
  Text(p, "Droid Sans Fallback", 12, 56, y, QString::fromUtf8("四半期報告書の概要です。"));
}

void DrawLabel(QPainter& p, QRectF page, const QString& what) {
  Heading(p, what);
  // The page's own size is printed near the bottom edge, so each page of mixed.pdf shows its
  // dimensions.
  Text(p, "Liberation Sans", 11, 56, page.height() - 56,
       QString("This page is %1 x %2 points.").arg(page.width()).arg(page.height()));
}

// Curves, strokes and fills, no images.
void DrawVectors(QPainter& p, QRectF page) {
  DrawLabel(p, page, "Site plan");
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath curve;
  curve.moveTo(80, 400);
  // Twelve cubic segments, each ending 80 points further right, finish at x 200 + 11 * 80 = 1080.
  // That is inside the 1191-point width of A3 landscape.
  for (int i = 0; i < 12; ++i) {
    curve.cubicTo(120 + i * 80, 150, 160 + i * 80, 650, 200 + i * 80, 400);
  }
  p.setPen(QPen(QColor(20, 60, 160), 3));
  p.drawPath(curve);
  p.setPen(QPen(Qt::black, 0.5));
  for (int x = 80; x < page.width() - 60; x += 40) p.drawLine(QPointF(x, 120), QPointF(x, 700));
  p.setBrush(QColor(200, 40, 40));
  // The polygon reaches x 1050, so it only fits on the A3 landscape page this is drawn on.
  p.drawPolygon(QPolygonF({{900, 200}, {1050, 320}, {980, 520}, {840, 420}}));
  p.setBrush(QColor(40, 160, 60));
  p.drawEllipse(QPointF(400, 600), 90, 50);
}

// A photo-like picture: smooth colour gradients with grain.
QImage Photo() {
  QImage image(900, 600, QImage::Format_RGB32);
  // A fixed seed gives the same grain, and so the same image bytes, on every run.
  QRandomGenerator random(7);
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const int grain = static_cast<int>(random.bounded(24));
      // Each channel adds 0 to 23 of grain and wraps at 256. At x 450, y 300 the base is red 127,
      // green 100 and blue 140 + 750 / 20 = 177.
      image.setPixel(x, y, qRgb((x * 255 / 900 + grain) % 256, (y * 200 / 600 + grain) % 256,
                                (140 + (x + y) / 20 + grain) % 256));
    }
  }
  return image;
}

void DrawPhoto(QPainter& p, QRectF page) {
  DrawLabel(p, page, "Holiday photo");
  // The 900 x 600 image is drawn into 480 x 320 points, keeping its 3:2 shape.
  p.drawImage(QRectF(56, 100, 480, 320), Photo());
  Text(p, "Liberation Serif", 11, 56, 440, "The harbour at dawn.");
}

// Half-transparent fills over an opaque band, and text on top.
void DrawTransparency(QPainter& p, QRectF page) {
  DrawLabel(p, page, "Overlapping shapes");
  p.setPen(Qt::NoPen);
  // An opaque band from y 300 to 500 across the whole width, under both circles.
  p.fillRect(QRectF(0, 300, page.width(), 200), QColor(30, 30, 120));
  // Opacity 0.5 makes the fills half-transparent, and the two circles overlap between x 200 and
  // 350. Opacity is reset to 1 before the caption, so only the circles blend.
  p.setOpacity(0.5);
  p.setBrush(QColor(255, 200, 0));
  p.drawEllipse(QPointF(200, 400), 150, 150);
  p.setBrush(QColor(0, 200, 255));
  p.drawEllipse(QPointF(350, 400), 150, 150);
  p.setOpacity(1);
  p.setPen(Qt::black);
  Text(p, "Liberation Sans", 12, 56, 600, "Blended circles over a dark band.");
}

void DrawForm(QPainter& p, QRectF page) {
  DrawLabel(p, page, "Application form");
  Text(p, "Liberation Sans", 12, 56, 130, "Name:");
  p.setPen(QPen(Qt::black, 0.8));
  // The box at x 120 to 420, y 112 to 136 from the top is where AddFormField puts the field's
  // rectangle.
  p.drawRect(QRectF(120, 112, 300, 24));
}

bool Write(const QString& file, const QString& title, const std::vector<Page>& pages) {
  QPdfWriter writer(file);
  writer.setTitle(title);
  writer.setCreator("Nimbra test application");
  // At 72 dots per inch, painter units are points, as the drawing functions assume.
  writer.setResolution(72);
  QPainter painter;
  for (std::size_t i = 0; i < pages.size(); ++i) {
    const Page& page = pages[i];
    // The layout must be set before the page starts: begin opens the first page, and newPage opens
    // each later one with the layout then current.
    writer.setPageLayout(QPageLayout(page.size, page.orientation, QMarginsF()));
    if (i == 0) {
      if (!painter.begin(&writer)) return false;
    } else if (!writer.newPage()) {
      return false;
    }
    // Margins are zero, so the full rectangle is the paintable area. It is passed moved to the
    // origin.
    const QRectF full = writer.pageLayout().fullRectPoints();
    page.draw(painter, QRectF(0, 0, full.width(), full.height()));
  }
  return painter.end();
}

// Adds a filled-in text field (its value drawn by its own appearance) to the first page.
void AddFormField(const std::string& in, const std::string& out) {
  QPDF pdf;
  // processFile and at(0) throw on an unreadable file or one without pages, and main catches
  // these.
  pdf.processFile(in.c_str());
  QPDFObjectHandle page = pdf.getAllPages().at(0);
  const double height = page.getKey("/MediaBox").getArrayItem(3).getNumericValue();
  // PDF y runs up from the bottom, so 112 points below the top is height - 112. On a page 842
  // high, the field spans [120 706 420 730], over the box DrawForm drew.
  const double top = height - 112;
  QPDFObjectHandle font = pdf.makeIndirectObject(QPDFObjectHandle::parse(
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"));
  // The appearance stream draws the value itself inside a 300 x 24 box, the size of the field's
  // rectangle, so viewers need not build one from /DA.
  QPDFObjectHandle appearance = QPDFObjectHandle::newStream(
      &pdf, "/Tx BMC q BT /Helv 12 Tf 0 g 4 7 Td (Jane Example) Tj ET Q EMC");
  appearance.getDict().replaceKey("/BBox", QPDFObjectHandle::parse("[0 0 300 24]"));
  appearance.getDict().replaceKey("/Subtype", QPDFObjectHandle::newName("/Form"));
  // Builds a new resources dictionary on each call, so the appearance and the form's /DR do not
  // share one direct object.
  auto resources = [&font] {
    QPDFObjectHandle fonts = QPDFObjectHandle::newDictionary();
    fonts.replaceKey("/Helv", font);
    QPDFObjectHandle dictionary = QPDFObjectHandle::newDictionary();
    dictionary.replaceKey("/Font", fonts);
    return dictionary;
  };
  appearance.getDict().replaceKey("/Resources", resources());
  const std::string rect = "[120 " + std::to_string(top - 24) + " 420 " + std::to_string(top) + "]";
  QPDFObjectHandle field = pdf.makeIndirectObject(QPDFObjectHandle::parse(
      "<< /Type /Annot /Subtype /Widget /FT /Tx /T (name) /V (Jane Example) /F 4 /Rect " + rect +
      " /DA (/Helv 12 Tf 0 g) >>"));
  field.replaceKey("/AP", QPDFObjectHandle::newDictionary());
  field.getKey("/AP").replaceKey("/N", pdf.makeIndirectObject(appearance));
  field.replaceKey("/P", page);
  QPDFObjectHandle annots = page.getKey("/Annots");
  // A page without an /Annots array gets a new one before the widget is appended.
  if (!annots.isArray()) {
    annots = QPDFObjectHandle::newArray();
    page.replaceKey("/Annots", annots);
  }
  annots.appendItem(field);
  QPDFObjectHandle form = QPDFObjectHandle::newDictionary();
  form.replaceKey("/Fields", QPDFObjectHandle::newArray({field}));
  form.replaceKey("/DA", QPDFObjectHandle::newString("/Helv 12 Tf 0 g"));
  form.replaceKey("/DR", resources());
  // The catalog's /AcroForm lists the field, and its /DA and /DR give Helv as the form's default
  // font.
  pdf.getRoot().replaceKey("/AcroForm", form);
  QPDFWriter writer(pdf, out.c_str());
  writer.write();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
    return 2;
  }
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  const QDir folder(QString::fromLocal8Bit(argv[1]));
  for (const char* family : {"DejaVu Sans", "DejaVu Sans Mono", "Liberation Serif",
                             "Liberation Sans", "Droid Sans Fallback"}) {
    // A missing family stops the run with status 1 before any file is written. A wrong argument
    // count returns 2.
    if (!QFontDatabase::families().contains(family)) {
      std::fprintf(stderr, "font %s is not installed\n", family);
      return 1;
    }
  }
  const auto portrait = QPageLayout::Portrait;
  const auto landscape = QPageLayout::Landscape;
  const QPageSize a4(QPageSize::A4), letter(QPageSize::Letter), a3(QPageSize::A3),
      a5(QPageSize::A5);
  // Makes a page painter that only draws the label with the given text. `what` points to a
  // literal, so the copy in the closure stays valid.
  auto label = [](const char* what) {
    return [what](QPainter& p, QRectF page) { DrawLabel(p, page, what); };
  };
  struct Document {
    const char* name;
    std::vector<Page> pages;
  };
  const std::vector<Document> documents = {
      {"text", {{a4, portrait, DrawText}, {a4, portrait, DrawText}}},
      {"letter", {{letter, portrait, DrawText}}},
      {"drawing", {{a3, landscape, DrawVectors}}},
      {"mixed",
       {{a4, portrait, label("An A4 page")},
        {letter, portrait, label("A Letter page")},
        {a3, landscape, label("An A3 landscape page")},
        {a5, portrait, label("An A5 page")}}},
      {"photo", {{a4, portrait, DrawPhoto}}},
      {"transparency", {{a4, portrait, DrawTransparency}}},
      {"form-base", {{a4, portrait, DrawForm}}},
  };
  for (const Document& document : documents) {
    const QString file = folder.filePath(QString(document.name) + ".pdf");
    if (!Write(file, document.name, document.pages)) {
      std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
      return 1;
    }
  }
  try {
    const std::string base = folder.filePath("form-base.pdf").toStdString();
    // form.pdf is written from form-base.pdf, which is then removed. A qpdf exception is reported
    // and exits with 1.
    AddFormField(base, folder.filePath("form.pdf").toStdString());
    std::remove(base.c_str());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "form: %s\n", e.what());
    return 1;
  }
  return 0;
}
