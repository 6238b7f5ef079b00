/*
 * Draws lines, text and pixels into an image through a painter that is created on first use and
 * dropped again when another user needs the image. Pen, font, colours and position live in the
 * canvas, so a new painter picks up where the last one stopped. A shared table records which
 * canvas holds the painter of each image. Reading or replacing the image from outside requires
 * releaseImage first.
 */
#include "platform/qt/qt_canvas.h"

#include <QFontMetrics>
#include <QPen>
#include <map>

namespace platform {

namespace {

QColor toQColor(Color c) { return QColor(c.red, c.green, c.blue); }

// An image takes one painter at a time, yet a paint may draw through the client canvas
// too (the viewer's cursor marks): the canvas that needs a painter takes it over.
std::map<const QImage*, QtCanvas*>& painterOwners() {
  static std::map<const QImage*, QtCanvas*> owners;
  return owners;
}

}  // namespace

void QtCanvas::releaseImage(const QImage* image) {
  auto& owners = painterOwners();
  auto it = owners.find(image);
  // endPainter removes the table entry itself, so the iterator must not be used after this call.
  if (it != owners.end()) it->second->endPainter();
}

QFont toQFont(const Font& font, const QFont& base) {
  QFont f = base;
  if (!font.face.empty()) f.setFamily(QString::fromStdString(font.face));
  if (font.weight > 0) f.setWeight(static_cast<QFont::Weight>(std::clamp(font.weight, 1, 1000)));
  if (font.height < 0) {
    f.setPixelSize(-font.height);
  } else if (font.height > 0) {
    // Starts with the cell height as pixel size and shrinks until the line height fits. For a
    // height of 20, a font whose line is 23 pixels high at size 20 goes to 19, 18 and so on.
    int size = font.height;
    f.setPixelSize(size);
    while (size > 1 && QFontMetrics(f).height() > font.height) f.setPixelSize(--size);
  }
  return f;
}

QtCanvas::QtCanvas(QImage& image) : image_(image) {}

QtCanvas::~QtCanvas() { endPainter(); }

QPainter& QtCanvas::painter() {
  if (!painter_) {
    // Ends the painter another canvas may hold on this image, since Qt allows one active painter
    // per image.
    releaseImage(&image_);
    painter_ = std::make_unique<QPainter>(&image_);
    painterOwners()[&image_] = this;
    // Wide pens draw solid, as on the handheld: only one-pixel pens are dashed.
    QPen pen(toQColor(pen_.color));
    pen.setWidth(std::max(pen_.width, 1));
    pen.setCapStyle(Qt::FlatCap);
    if (pen_.width <= 1 && pen_.style == PenStyle::Dash) pen.setStyle(Qt::DashLine);
    if (pen_.width <= 1 && pen_.style == PenStyle::Dot) pen.setStyle(Qt::DotLine);
    painter_->setPen(pen);
    painter_->setFont(toQFont(font_, painter_->font()));
  }
  return *painter_;
}

void QtCanvas::endPainter() {
  if (!painter_) return;
  painter_->end();
  painter_.reset();
  auto& owners = painterOwners();
  if (auto it = owners.find(&image_); it != owners.end() && it->second == this) owners.erase(it);
}

Pen QtCanvas::selectPen(const Pen& pen) {
  Pen old = pen_;
  pen_ = pen;
  // Pens and fonts are applied only when a painter is created, so dropping it makes the next
  // drawing call use the new one.
  endPainter();
  return old;
}

Font QtCanvas::selectFont(const Font& font) {
  Font old = font_;
  font_ = font;
  endPainter();
  return old;
}

void QtCanvas::setTextColor(Color color) { textColor_ = color; }
void QtCanvas::setTextBackground(Color color) { textBackground_ = color; }
void QtCanvas::setTransparentText(bool transparent) { transparent_ = transparent; }

void QtCanvas::moveTo(int x, int y) { at_ = Point{x, y}; }

void QtCanvas::lineTo(int x, int y) {
  if (at_ == Point{x, y}) return;
  painter().drawLine(at_.x, at_.y, x, y);
  at_ = Point{x, y};
}

void QtCanvas::drawText(int x, int y, const std::string& text) {
  QPainter& p = painter();
  const QString s = QString::fromStdString(text);
  const QFontMetrics fm(p.font());
  if (!transparent_) p.fillRect(QRect(x, y, fm.horizontalAdvance(s), fm.height()), toQColor(textBackground_));
  // The pen is put back after the text, or later lines would be drawn in the text colour.
  const QPen pen = p.pen();
  p.setPen(toQColor(textColor_));
  // y is the top of the text while Qt wants the baseline: y 10 with an ascent of 12 draws at 22.
  p.drawText(x, y + fm.ascent(), s);
  p.setPen(pen);
}

Size QtCanvas::textSize(const std::string& text) {
  const QFontMetrics fm(toQFont(font_, QFont()));
  return Size{fm.horizontalAdvance(QString::fromStdString(text)), fm.height()};
}

void QtCanvas::fillRect(const Rect& rect, Color color) {
  painter().fillRect(QRect(rect.left, rect.top, rect.width(), rect.height()), toQColor(color));
}

void QtCanvas::setPixel(int x, int y, Color color) {
  if (!image_.valid(x, y)) return;
  // Direct access to the pixels needs the painter ended; the next drawing call creates it again.
  releaseImage(&image_);
  image_.setPixel(x, y, qRgb(color.red, color.green, color.blue));
}

Color QtCanvas::pixel(int x, int y) const {
  if (!image_.valid(x, y)) return black;
  releaseImage(&image_);
  const QRgb c = image_.pixel(x, y);
  return rgb(qRed(c), qGreen(c), qBlue(c));
}

}  // namespace platform
