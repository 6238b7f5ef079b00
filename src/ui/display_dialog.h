#pragma once
// Common base of the large screens (timing, performance, viewer). It measures the dialog
// and the display its window is on when it opens and lays every control out in proportion
// to the client area, whatever its size: the window a user resizes, or the whole display
// once expanded, three seconds after opening when automatic full screen is on or on a tap
// in the top-left corner. Fonts follow the layout's scale (the smaller of its horizontal
// and vertical stretch), so that figures, texts and graphs keep their share of the screen;
// the host makes a font smaller still where a text would not fit its box. No control lies
// in the corner zone: a tap there is always the full-screen tap. The language rule and the
// soft keyboard that every dialog follows are in dialog_language.h.

#include <functional>
#include <initializer_list>
#include <span>
#include <vector>

#include "platform/dialog/dialog.h"
#include "ui/dialog_language.h"

class CDisplayDialog : public platform::Dialog {
 public:
  static constexpr int FullScreenTimer = 5;
  static constexpr int FullScreenDelayMs = 3000;
  // A tap at x and y below this many pixels of the client area expands the screen.
  static constexpr int CornerZone = 30;

  CDisplayDialog(int resource, platform::Dialog* parent = nullptr);
  CDisplayDialog(const platform::DialogTemplate* tmpl, platform::Dialog* parent);

  int autoFullScreen = 1;  // 1 = expand automatically
  // Day mode, asked at every paint: black on white and thick figures, for a screen in
  // sunlight. Unset: the screen's own colours.
  std::function<bool()> dayMode;
  static constexpr int DayFigureWeight = 900;  // the figures, which have a font of their own
  static constexpr int DayTextWeight = 700;    // every other text, in the dialog's font
  int expanded = 0;        // 1 once the expansion has run
  int designWidth = 0;     // dialog window when it opened, pixels
  int screenWidth = 0;     // the display the window is on, pixels
  int designHeight = 0;
  int screenHeight = 0;

  // The initialisation step: derived dialogs call it first in their own.
  bool onInitDialog() override;
  // Timer 5; derived dialogs pass every tick on.
  void onTimer(int id) override;
  void onLButtonDown(int x, int y) override;
  void onLButtonDblClk(int x, int y) override;
  void onSize(int width, int height) override;

  // Makes the window cover the display it is on and lays the controls out over it. Runs
  // once per opening.
  void expandToScreen();

  // Pixels at the current scale for `designPixels` at the size the dialog opened with.
  int scaled(int designPixels) const;

  void showSoftKeyboard();
  void hideSoftKeyboard();

  // In day mode every control's text is black, a control without a colour of its own is
  // white (a lap's green or red stays: black on it reads as well), a control with a font
  // of its own (the figures) gets it heavy and every other one the dialog's font in bold.
  void adjustControlColors(int id, platform::ControlColors& colors) override;
  // White in day mode.
  std::optional<platform::Color> windowBackground() override;

 private:
  // Every control from its rectangle at opening to a client area of width x height:
  // x = left x width / design width (products before truncating divisions), the same
  // vertically; a combo box is 100 pixels tall with its list (more at larger scales); then
  // the controls that reach into the corner zone give it up.
  void layoutTo(int width, int height);
  void openComfortably();

  std::vector<platform::Rect> designRects_;
  platform::Rect designClient_;
  platform::Rect screen_;
};
