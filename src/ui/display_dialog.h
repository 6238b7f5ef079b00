#pragma once
// Common base of the large screens (timing, performance, viewer): measures the dialog and
// the screen when it opens and stretches the dialog and every control proportionally to
// the whole screen, three seconds after opening when automatic full screen is on, or on
// a tap in the top-left corner. The language rule and the soft keyboard that every dialog
// follows are in dialog_language.h.

#include <initializer_list>
#include <span>

#include "platform/dialog/dialog.h"
#include "ui/dialog_language.h"

class CDisplayDialog : public platform::Dialog {
 public:
  static constexpr int FullScreenTimer = 5;
  static constexpr int FullScreenDelayMs = 3000;

  CDisplayDialog(int resource, platform::Dialog* parent = nullptr);
  CDisplayDialog(const platform::DialogTemplate* tmpl, platform::Dialog* parent);

  int autoFullScreen = 1;  // 1 = expand automatically
  int expanded = 0;        // 1 once the expansion has run
  int designWidth = 0;     // dialog window when it opened, pixels
  int screenWidth = 0;     // screen, capped to 800 x 600
  int designHeight = 0;
  int screenHeight = 0;

  // The initialisation step: derived dialogs call it first in their own.
  bool onInitDialog() override;
  // Timer 5; derived dialogs pass every tick on.
  void onTimer(int id) override;
  void onLButtonDown(int x, int y) override;
  void onLButtonDblClk(int x, int y) override;

  // Moves the dialog to (0, 0) at the screen size and every control in proportion;
  // combo boxes get the height 100 (the closed box and its list), the columns of list
  // views the width ratio of the controls. Runs once per opening.
  void expandToScreen();

  void showSoftKeyboard();
  void hideSoftKeyboard();
};
