#pragma once
// A canvas that draws nothing and counts what it is asked, for the fuzz targets and for
// tests that only look at the calls: no host, no raster, no test framework. Every drawing
// routine can be run on it with any data; text longer than a screen could show is counted.

#include <cstddef>
#include <string>

#include "platform/dialog/canvas.h"

namespace platform {

class NullCanvas : public Canvas {
 public:
  std::size_t calls = 0;
  std::size_t longestText = 0;

  Pen selectPen(const Pen& pen) override { return swap(pen_, pen); }
  Font selectFont(const Font& font) override { return swap(font_, font); }
  void setTextColor(Color) override { ++calls; }
  void setTextBackground(Color) override { ++calls; }
  void setTransparentText(bool) override { ++calls; }
  void moveTo(int, int) override { ++calls; }
  void lineTo(int, int) override { ++calls; }
  void drawText(int, int, const std::string& text) override {
    ++calls;
    if (text.size() > longestText) longestText = text.size();
  }
  // Text as the headless host measures it: 6 pixels a character, 13 high.
  Size textSize(const std::string& text) override {
    ++calls;
    return {static_cast<int>(text.size() < 100000 ? text.size() : 100000) * 6, 13};
  }
  void fillRect(const Rect&, Color) override { ++calls; }
  void setPixel(int, int, Color) override { ++calls; }
  Color pixel(int, int) const override { return black; }

 private:
  template <typename T>
  T swap(T& held, const T& next) {
    ++calls;
    T previous = held;
    held = next;
    return previous;
  }
  Pen pen_;
  Font font_;
};

}  // namespace platform
