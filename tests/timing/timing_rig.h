/*
 * Drives the timing presenter without a real screen or user: Rig::run passes NMEA text to the fix
 * queue, hands each fix that comes out to timingStep, and the fakes keep what the presenter calls
 * back with. Tests then read those records, or the lap table through column. Queued answers and
 * settings must be in place before the step that uses them. The step count and the records last as
 * long as the Rig, so a second run continues the numbering, and old records stay until the test
 * clears them. The free functions supply scratch folders and cut text into lines and fields.
 */
#pragma once
// A timing presenter with a parser, scripted message boxes and a recording screen, fed from
// NMEA text one timing step per fix (per RMC sentence).

#include <sys/stat.h>
#include <unistd.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "gps/fix_queue.h"
#include "gps/nmea_parser.h"
#include "platform/message_box.h"
#include "support/files.h"
#include "timing/timing_presenter.h"

namespace timingtest {

struct ShownMessage {
  std::string caption, text;
  platform::MessageButtons buttons;
};

class FakeMessages : public platform::MessageBoxService {
 public:
  std::deque<platform::MessageResult> answers;  // for Yes/No questions; No when empty
  std::vector<ShownMessage> shown;
  int beeps = 0;
  platform::MessageResult show(const std::string& caption, const std::string& text, platform::MessageButtons buttons,
                               platform::MessageIcon) override {
    shown.push_back({caption, text, buttons});
    // An Ok box takes nothing from the queue: with one Yes queued, an Ok box followed by a
    // question still leaves the Yes for the question.
    if (buttons == platform::MessageButtons::Ok) return platform::MessageResult::Ok;
    if (answers.empty()) return platform::MessageResult::No;
    const auto a = answers.front();
    answers.pop_front();
    return a;
  }
  void beep(platform::MessageIcon) override { ++beeps; }
};

struct ButtonState {
  bool shown = false, enabled = false;
};

class FakeScreen : public TimingScreen {
 public:
  // Lookup with [] adds a missing entry, so a button the presenter never touched reads as hidden
  // and disabled.
  std::map<TimingButton, ButtonState> buttons;
  std::string shownStatus;  // what the status control shows
  // Null until the body of Rig's constructor sets it; status and colour callbacks before that
  // record nothing.
  const CTimingPresenter* presenter = nullptr;
  std::vector<LapColour> lapColours;  // lastLapColour at every showLapFigures
  int runningDisplays = 0;
  std::function<void(TimingSettings&)> settingsLoader;

  void refresh() override {
    if (presenter) shownStatus = presenter->statusText;
  }
  // Leaves the presenter's statusText alone, so the two texts can differ until the next refresh.
  void clearStatus() override { shownStatus.clear(); }
  void showButton(TimingButton b, bool shown) override { buttons[b].shown = shown; }
  void enableButton(TimingButton b, bool enabled) override { buttons[b].enabled = enabled; }
  void showRunningDisplay() override { ++runningDisplays; }
  void showLapFigures() override {
    if (presenter) lapColours.push_back(presenter->laps.lastLapColour());
  }
  void loadSettings(TimingSettings& s) override {
    if (settingsLoader) settingsLoader(s);
  }
};

struct Rig {
  // Declaration order matters: the queue is built on the parser, and the presenter on the parser,
  // messages and screen, so these must be constructed first and destroyed last.
  CNmeaParser parser;
  CFixQueue fixes{parser};
  FakeMessages messages;
  FakeScreen screen;
  CTimingPresenter presenter{parser, messages, &screen};
  long steps = 0;

  explicit Rig(bool checkSignal = true) {
    // Must come before resetRun, or the status text set there would not reach shownStatus.
    screen.presenter = &presenter;
    presenter.settings.checkSignal = checkSignal;
    presenter.resetRun();
  }

  // Feeds the text, one timing step as soon as each RMC sentence is complete; `before` runs
  // before each step with its number (from 1), `after` after it.
  void run(const std::string& nmea, const std::function<void(long)>& before = {},
           const std::function<void(long)>& after = {}) {
    fixes.feed(reinterpret_cast<const std::uint8_t*>(nmea.data()), nmea.size());
    fixes.consume([&](const GpsFix& fix) {
      ++steps;
      if (before) before(steps);
      presenter.timingStep(fix);
      if (after) after(steps);
    });
  }

  std::vector<std::string> column(std::size_t cell) const {
    std::vector<std::string> v;
    for (const LapRow& r : presenter.laps.lapTable()) v.push_back(r.cells[cell]);
    return v;
  }
};

// A fresh, empty folder for one test, removed when the test program ends.
inline std::string scratchFolder(const std::string& name) {
  struct Folders {
    std::vector<std::filesystem::path> made;
    ~Folders() {
      // The error code overload keeps a failed removal from throwing out of a destructor, which
      // would end the program.
      std::error_code ignored;
      for (const auto& dir : made) std::filesystem::remove_all(dir, ignored);
    }
  };
  static Folders folders;
  const auto dir =
      std::filesystem::temp_directory_path() / ("kartivo-timing-" + std::to_string(::getpid()) + "-" + name);
  // Asking for the same name again in one process empties that folder, files of the earlier call
  // included.
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  folders.made.push_back(dir);
  return dir.string() + "/";
}

using testsupport::readFile;
using testsupport::writeFile;

// "a\r\nb" gives "a" and "b<no CR LF>", so a missing final line end fails a comparison; "a\r\n"
// gives just "a", and empty text gives no lines. A lone "\n" stays inside its line.
inline std::vector<std::string> crlfLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t at; (at = text.find("\r\n", start)) != std::string::npos; start = at + 2)
    lines.push_back(text.substr(start, at - start));
  if (start < text.size()) lines.push_back(text.substr(start) + "<no CR LF>");
  return lines;
}

// Empty fields are kept, so positions hold: "a;;b;" gives "a", "", "b", "", and an empty string
// gives one empty field.
inline std::vector<std::string> split(const std::string& s, char sep = ';') {
  std::vector<std::string> out;
  std::size_t start = 0;
  for (std::size_t at; (at = s.find(sep, start)) != std::string::npos; start = at + 1)
    out.push_back(s.substr(start, at - start));
  out.push_back(s.substr(start));
  return out;
}

}  // namespace timingtest
