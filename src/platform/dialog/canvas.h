#pragma once
// Drawing surface of a dialog's client area, in pixels, origin at the top-left corner.
// A canvas keeps a current pen, font, text colour and pen position, as a device context
// does; select functions return what was selected before so a caller can put it back.

#include <cstdint>
#include <string>

namespace platform {

struct Color {
  std::uint8_t red = 0, green = 0, blue = 0;
  friend bool operator==(const Color&, const Color&) = default;
};

constexpr Color rgb(int r, int g, int b) {
  return Color{static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(b)};
}

inline constexpr Color black = rgb(0, 0, 0);
inline constexpr Color white = rgb(255, 255, 255);

// Black or white, whichever reads better on `background` (the larger contrast ratio of
// relative luminances, as for accessible text): black on yellow, green or red, white on
// navy, blue or dark green.
Color readableOn(Color background);

struct Point {
  int x = 0, y = 0;
  friend bool operator==(const Point&, const Point&) = default;
};

struct Size {
  int width = 0, height = 0;
  friend bool operator==(const Size&, const Size&) = default;
};

// Right and bottom are exclusive.
struct Rect {
  int left = 0, top = 0, right = 0, bottom = 0;
  int width() const { return right - left; }
  int height() const { return bottom - top; }
  bool contains(Point p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }
  friend bool operator==(const Rect&, const Rect&) = default;
};

enum class PenStyle { Solid, Dash, Dot };

struct Pen {
  Color color = black;
  int width = 1;
  PenStyle style = PenStyle::Solid;
  friend bool operator==(const Pen&, const Pen&) = default;
};

// Height in pixels: negative = character height (the em square), positive = cell height
// (character plus internal leading), 0 = the default size. Weight 400 is normal, 700 bold.
struct Font {
  std::string face;
  int height = 0;
  int weight = 400;
  bool empty() const { return face.empty() && height == 0; }
  friend bool operator==(const Font&, const Font&) = default;
};

class Canvas {
 public:
  virtual ~Canvas() = default;

  virtual Pen selectPen(const Pen& pen) = 0;
  virtual Font selectFont(const Font& font) = 0;
  // Colour of text and, unless transparent, of the box behind it.
  virtual void setTextColor(Color color) = 0;
  virtual void setTextBackground(Color color) = 0;
  virtual void setTransparentText(bool transparent) = 0;

  virtual void moveTo(int x, int y) = 0;
  // Draws from the pen position to (x, y), the end point excluded, and moves there.
  virtual void lineTo(int x, int y) = 0;
  // Text (UTF-8) with its top-left corner at (x, y), one line.
  virtual void drawText(int x, int y, const std::string& text) = 0;
  // The box that drawText fills with `text` in the current font.
  virtual Size textSize(const std::string& text) = 0;
  virtual void fillRect(const Rect& rect, Color color) = 0;
  virtual void setPixel(int x, int y, Color color) = 0;
  // The colour at (x, y); black outside the surface.
  virtual Color pixel(int x, int y) const = 0;
};

}  // namespace platform
