/*
 * Lays a dialog's controls out in proportion to its client area. Opening records the window, the
 * client area and every control rectangle; from then on each resize, comfortable opening or
 * expansion computes afresh from those records, so rounding never builds up. A timer or a tap in
 * the corner leads to the same one-time expansion. Day mode is asked separately, when colours are
 * wanted.
 */
#include "ui/display_dialog.h"

#include <algorithm>
#include <cmath>

#include "resources/resources.h"

namespace {

bool isCombo(platform::ControlKind k) {
  return k == platform::ControlKind::ComboEdit || k == platform::ControlKind::ComboList;
}

constexpr int ComboListHeight = 100;  // pixels of a stretched combo box with its list

}  // namespace

CDisplayDialog::CDisplayDialog(int resource, platform::Dialog* parent)
    : platform::Dialog(resources::findDialogTemplate(resource), parent) {
  setResizable(true);
}

CDisplayDialog::CDisplayDialog(const platform::DialogTemplate* tmpl, platform::Dialog* parent)
    : platform::Dialog(tmpl, parent) {
  setResizable(true);
}

bool CDisplayDialog::onInitDialog() {
  platform::Dialog::onInitDialog();
  expanded = 0;
  const platform::Rect window = windowRect();
  designWidth = window.width();
  designHeight = window.height();
  designClient_ = clientRect();
  // The rectangles must be taken before the first layout moves a control, and are cleared first so
  // that a second opening does not append to the old ones.
  designRects_.clear();
  for (int i = 0; i < controlCount(); ++i) designRects_.push_back(controlAt(i).rect);
  screen_ = screenRect();
  screenWidth = screen_.width();
  screenHeight = screen_.height();
  // Even at the opening size this pass matters: it sets the font scale to 1 and clears the corner
  // zone.
  layoutTo(designClient_.width(), designClient_.height());
  if (autoFullScreen == 1) {
    setTimer(FullScreenTimer, FullScreenDelayMs);
  } else {
    openComfortably();
  }
  return true;
}

// A window of the handheld's size is a stamp on a laptop's display: a windowed screen opens
// at the largest quarter-step multiple of it that takes at most 60 % of the display, centred.
void CDisplayDialog::openComfortably() {
  const int dw = designClient_.width(), dh = designClient_.height();
  if (dw <= 0 || dh <= 0 || screenWidth <= 0 || screenHeight <= 0) return;
  // For a 240 x 320 client area on a 1920 x 1080 display the limits are 4.8 and 2.025; the
  // smaller, rounded down to a quarter step, gives 2.
  const double k = std::floor(std::min(0.6 * screenWidth / dw, 0.6 * screenHeight / dh) * 4) / 4;
  if (k <= 1) return;
  // Only the client area is multiplied; the frame around it is added once at its own size.
  const int w = static_cast<int>(dw * k) + (designWidth - dw), h = static_cast<int>(dh * k) + (designHeight - dh);
  const int left = screen_.left + (screenWidth - w) / 2, top = screen_.top + (screenHeight - h) / 2;
  moveWindow(platform::Rect{left, top, left + w, top + h}, true);
  const platform::Rect client = clientRect();
  layoutTo(client.width(), client.height());
}

void CDisplayDialog::onTimer(int id) {
  if (id != FullScreenTimer) return;
  // Stopped at the first tick, so the delay runs once.
  killTimer(FullScreenTimer);
  expandToScreen();
}

void CDisplayDialog::onLButtonDown(int x, int y) {
  if (x < CornerZone && y < CornerZone) expandToScreen();
}

void CDisplayDialog::onLButtonDblClk(int x, int y) {
  if (x < CornerZone && y < CornerZone) expandToScreen();
}

void CDisplayDialog::onSize(int width, int height) {
  // Before onInitDialog has measured the controls there is nothing to scale from, and the event
  // only repaints.
  if (!designRects_.empty()) layoutTo(width, height);
  invalidate(true);
}

void CDisplayDialog::expandToScreen() {
  if (expanded == 1) return;
  // Set before the window moves, so that a tap, a late timer tick or a nested call finds the work
  // taken; onInitDialog sets it back to 0.
  expanded = 1;
  // The display the window is on now (it may have been moved to another).
  const platform::Rect display = screenRect();
  // An empty answer keeps the display measured at opening.
  if (display.width() > 0 && display.height() > 0) {
    screen_ = display;
    screenWidth = display.width();
    screenHeight = display.height();
  }
  moveWindow(platform::Rect{screen_.left, screen_.top, screen_.left + screenWidth, screen_.top + screenHeight}, true);
  const platform::Rect client = clientRect();
  layoutTo(client.width(), client.height());
  invalidate(true);
  update();
}

void CDisplayDialog::adjustControlColors(int /*id*/, platform::ControlColors& colors) {
  if (!dayMode || !dayMode()) return;
  colors.text = platform::black;
  if (!colors.background) colors.background = platform::white;
  if (colors.font) {
    colors.font->weight = DayFigureWeight;
  } else if (!dialogFont().empty()) {
    platform::Font bold = dialogFont();
    bold.weight = DayTextWeight;
    colors.font = bold;
  }
}

std::optional<platform::Color> CDisplayDialog::windowBackground() {
  if (dayMode && dayMode()) return platform::white;
  return std::nullopt;
}

int CDisplayDialog::scaled(int designPixels) const {
  return static_cast<int>(std::lround(designPixels * fontScale()));
}

void CDisplayDialog::layoutTo(int width, int height) {
  const int dw = designClient_.width(), dh = designClient_.height();
  // A dialog measured as empty has nothing to scale from.
  if (dw <= 0 || dh <= 0 || width <= 0 || height <= 0) return;
  const bool asDesigned = width == dw && height == dh;
  const double scale = std::min(static_cast<double>(width) / dw, static_cast<double>(height) / dh);
  setFontScale(scale);
  const int count = std::min(controlCount(), static_cast<int>(designRects_.size()));
  for (int i = 0; i < count; ++i) {
    const platform::ControlState& c = controlAt(i);
    const platform::Rect& r = designRects_[static_cast<std::size_t>(i)];
    // Multiplying first keeps the precision: left 100 on a client area widened from 240 to 500
    // gives 208, where dividing first would give 200.
    const int x = r.left * width / dw;
    const int y = r.top * height / dh;
    const int w = (r.right - r.left) * width / dw;
    int h = (r.bottom - r.top) * height / dh;
    // At scale 1.5 the height is 150, at 0.5 it stays 100; at the opening size the recorded height
    // holds.
    if (isCombo(c.kind) && !asDesigned) h = std::max(ComboListHeight, static_cast<int>(ComboListHeight * scale));
    platform::Rect to{x, y, x + w, y + h};
    // The corner zone stays free: a control reaching into it starts after it, or below it
    // when that would leave it less than half its width.
    if (to.left < CornerZone && to.top < CornerZone && to.right > 0 && to.bottom > 0) {
      // A control from 10 to 110 keeps 80 of its 100 pixels and now starts at 30; one from 0 to 40
      // would keep only 10, so it moves down whole.
      if (to.right - CornerZone >= to.width() / 2) {
        to.left = CornerZone;
      } else {
        const int down = CornerZone - to.top;
        to.top += down;
        to.bottom += down;
      }
    }
    if (!(c.rect == to)) moveControlAt(i, to, false);
  }
}

void CDisplayDialog::showSoftKeyboard() { ::showSoftKeyboard(*this); }

void CDisplayDialog::hideSoftKeyboard() { ::hideSoftKeyboard(*this); }
