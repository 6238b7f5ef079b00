#include "ui/display_dialog.h"

#include "resources/resources.h"

CDisplayDialog::CDisplayDialog(int resource, platform::Dialog* parent)
    : platform::Dialog(resources::findDialogTemplate(resource), parent) {}

CDisplayDialog::CDisplayDialog(const platform::DialogTemplate* tmpl, platform::Dialog* parent)
    : platform::Dialog(tmpl, parent) {}

bool CDisplayDialog::onInitDialog() {
  platform::Dialog::onInitDialog();
  expanded = 0;
  const platform::Rect window = windowRect();
  designWidth = window.width();
  designHeight = window.height();
  const platform::Size screen = screenSize();
  screenWidth = screen.width;
  screenHeight = screen.height;
  if (screenWidth > 800) {
    screenWidth = 800;
    screenHeight = 600;
  }
  if (autoFullScreen == 1) setTimer(FullScreenTimer, FullScreenDelayMs);
  return true;
}

void CDisplayDialog::onTimer(int id) {
  if (id != FullScreenTimer) return;
  killTimer(FullScreenTimer);
  expandToScreen();
}

void CDisplayDialog::onLButtonDown(int x, int y) {
  if (x < 30 && y < 30) expandToScreen();
}

void CDisplayDialog::onLButtonDblClk(int x, int y) {
  if (x < 30 && y < 30) expandToScreen();
}

void CDisplayDialog::expandToScreen() {
  if (expanded == 1) return;
  expanded = 1;
  moveWindow(platform::Rect{0, 0, screenWidth, screenHeight}, true);
  // A dialog measured as empty has nothing to scale from.
  if (designWidth > 0 && designHeight > 0) {
    for (int i = 0; i < controlCount(); ++i) {
      const platform::ControlState& c = controlAt(i);
      const platform::Rect r = c.rect;
      const int x = r.left * screenWidth / designWidth;
      const int y = r.top * screenHeight / designHeight;
      const int w = (r.right - r.left) * screenWidth / designWidth;
      int h = (r.bottom - r.top) * screenHeight / designHeight;
      if (c.kind == platform::ControlKind::ComboEdit || c.kind == platform::ControlKind::ComboList) h = 100;
      moveControlAt(i, platform::Rect{x, y, x + w, y + h}, false);
      // A list's columns widen with it, so that their headings and cells stay readable.
      if (c.kind == platform::ControlKind::ListView) {
        for (int col = 0; col < listColumnCount(c.id); ++col)
          listSetColumnWidth(c.id, col, listColumn(c.id, col).width * screenWidth / designWidth);
      }
    }
  }
  invalidate(true);
  update();
}

void CDisplayDialog::showSoftKeyboard() { ::showSoftKeyboard(*this); }

void CDisplayDialog::hideSoftKeyboard() { ::hideSoftKeyboard(*this); }
