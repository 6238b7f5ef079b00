#pragma once
// What the timing presenter needs of the screen that shows it. Every operation has a do-nothing
// default, so a program or a test without a screen overrides only what it watches.

#include <string>

struct TimingSettings;

enum class TimingButton { Start, Finish, Stop };

class TimingScreen {
 public:
  virtual ~TimingScreen() = default;
  // Copy the model's data (status text, lap table) into the controls.
  virtual void refresh() {}
  // Start pressed: the status control is blanked; the model's statusText is kept.
  virtual void clearStatus() {}
  virtual void showButton(TimingButton, bool /*shown*/) {}
  virtual void enableButton(TimingButton, bool /*enabled*/) {}
  // Speed and running lap time, after every crossing test.
  virtual void showRunningDisplay() {}
  // Last and best lap figures and the last lap's colour, after a lap and after a load.
  virtual void showLapFigures() {}
  // At every reset: the settings in force, from the settings store.
  virtual void loadSettings(TimingSettings&) {}
  // The track timed is now this one (a circuit recognised by itself, not the stored name).
  virtual void showTrackName(const std::string& /*name*/) {}
};
