#pragma once
// A Canvas drawing into a QImage (a dialog's backing image).

#include <QImage>
#include <QPainter>
#include <memory>

#include "platform/dialog/canvas.h"

namespace platform {

class QtCanvas : public Canvas {
 public:
  explicit QtCanvas(QImage& image);
  ~QtCanvas() override;

  Pen selectPen(const Pen& pen) override;
  Font selectFont(const Font& font) override;
  void setTextColor(Color color) override;
  void setTextBackground(Color color) override;
  void setTransparentText(bool transparent) override;
  void moveTo(int x, int y) override;
  void lineTo(int x, int y) override;
  void drawText(int x, int y, const std::string& text) override;
  Size textSize(const std::string& text) override;
  void fillRect(const Rect& rect, Color color) override;
  void setPixel(int x, int y, Color color) override;
  Color pixel(int x, int y) const override;

  // Ends whatever painter a canvas holds on `image`, so it can be read or resized.
  static void releaseImage(const QImage* image);

 private:
  QPainter& painter();
  void endPainter();

  QImage& image_;
  std::unique_ptr<QPainter> painter_;
  Pen pen_;
  Font font_;
  Color textColor_ = black;
  Color textBackground_ = white;
  bool transparent_ = true;
  Point at_;
};

// The Qt font of a Font: negative heights are character heights in pixels, positive
// ones cell heights (the largest pixel size whose line height fits).
QFont toQFont(const Font& font, const QFont& base);

}  // namespace platform
