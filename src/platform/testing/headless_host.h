#pragma once
// The host of the tests: no window system, virtual time, scripted answers.
//
// - Time moves only by advance(ms), which fires every due timer of every open dialog in
//   time order (equal times in the order the timers were set), periodic ones again and
//   again; a handler that opens a nested dialog or a box runs it to the end inside.
// - A modal run (doModal) creates the dialog, initialises it, then runs the script queued
//   for its resource number; the script clicks, types, advances time and ends it.
//   open() shows a dialog without blocking, so a test can drive it step by step.
// - Message boxes take the next queued answer. Without one, the test fails with the box's
//   text (Unanswered::Fail, the default) or the box answers Ok / No (Unanswered::Default).
//   A modal dialog without a script, or still open after it, is handled the same way
//   and ends with IdCancel.
// - Painting is recorded per dialog (every canvas call with its arguments) and drawn into
//   a pixel raster of the client area (lines, rectangles and pixels; text is recorded only).

#include <cstdint>
#include <deque>
#include <functional>
#include <iosfwd>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/dialog/dialog.h"

namespace platform {

struct MessageBoxRecord {
  int ownerResource = 0;  // 0 without an owner
  std::string caption;
  std::string text;
  MessageButtons buttons = MessageButtons::Ok;
  MessageIcon icon = MessageIcon::None;
  MessageResult result = MessageResult::Ok;
};

struct DrawCall {
  enum class Kind { Pen, Font, TextColor, TextBackground, Transparent, MoveTo, LineTo, Text, FillRect, SetPixel };
  Kind kind = Kind::MoveTo;
  int x = 0, y = 0;
  Pen pen;
  Font font;
  Color color;
  bool flag = false;  // Transparent
  Rect rect;          // FillRect
  std::string text;   // Text
  bool inPaint = false;
};

struct PopupRecord {
  int ownerResource = 0;
  std::vector<std::string> items;  // texts of the shown items ("" for separators)
  Point at;
  int chosen = 0;
};

class HeadlessHost : public Host {
 public:
  struct Metrics {
    int averageCharWidth = 6;  // pixels per 4 horizontal dialog units
    int charHeight = 13;       // pixels per 8 vertical dialog units
    int captionHeight = 0;     // non-client area above the client area
    int border = 0;            // non-client frame on each side
    int comboHeight = 12;      // closed combo box, dialog units
  };
  enum class Unanswered { Fail, Default };
  using Script = std::function<void(Dialog&)>;
  using Answerer = std::function<MessageResult(const MessageBoxRecord&)>;

  HeadlessHost();
  explicit HeadlessHost(const Metrics& metrics);
  ~HeadlessHost() override;

  // --- Configuration
  void setScreenSize(Size size) { screen_ = size; }
  void setInputPanelPresent(bool present) { panelPresent_ = present; }
  void setUnanswered(Unanswered policy) { unanswered_ = policy; }
  Color background() const { return background_; }

  // --- Virtual time, milliseconds
  std::int64_t now() const { return now_; }
  void advance(std::int64_t ms);
  // The user interface blocked for `ms` (a sleep in a handler): time moves and no timer
  // fires; a timer that fell due meanwhile fires once at the next advance (even
  // advance(0)), as window timers do not pile up, then keeps its period from there.
  void block(std::int64_t ms);
  bool timerActive(const Dialog& dialog, int id) const;
  int timerPeriod(const Dialog& dialog, int id) const;  // 0 when not set

  // --- Scripts and answers
  // Runs once, at the next modal run of `resource`.
  void onModal(int resource, Script script);
  // Runs at every modal run of `resource` that has no one-shot script queued.
  void onEveryModal(int resource, Script script);
  void answer(MessageResult result);
  void answer(Answerer answerer);
  void choosePopup(int command);  // 0 = dismissed
  std::size_t pendingAnswers() const { return answers_.size(); }

  // --- Showing without blocking
  // Creates and initialises the dialog; false when it ended during initialisation.
  bool open(Dialog& dialog);
  void close(Dialog& dialog, int code = IdCancel) { dialog.endDialog(code); }
  // Open dialogs, the first opened first.
  std::vector<Dialog*> openDialogs() const;

  // --- User input by control id (ignored for a dialog that is not open)
  void click(Dialog& dialog, int id);
  void typeChar(Dialog& dialog, int character);
  void typeText(Dialog& dialog, const std::string& text);  // UTF-8, character by character
  void focus(Dialog& dialog, int id);
  void selectCombo(Dialog& dialog, int id, int index);
  void editText(Dialog& dialog, int id, const std::string& text);
  void listCheck(Dialog& dialog, int id, int row, bool checked);
  void listSelect(Dialog& dialog, int id, int row);
  void scroll(Dialog& dialog, int id, ScrollCode code, int position = 0);
  void lButtonDown(Dialog& dialog, int x, int y);
  void lButtonDblClk(Dialog& dialog, int x, int y);
  void lButtonUp(Dialog& dialog, int x, int y);
  // Runs the paint of every invalid open dialog (done after each input and timer anyway).
  void flushPaints();

  // --- Records
  const std::vector<MessageBoxRecord>& messageBoxes() const { return boxes_; }
  const std::vector<MessageIcon>& beeps() const { return beeps_; }
  const std::vector<PopupRecord>& popups() const { return popups_; }
  const std::vector<DrawCall>& drawCalls(const Dialog& dialog) const;
  void clearDrawCalls(const Dialog& dialog);
  int paintCount(const Dialog& dialog) const;
  Color pixel(const Dialog& dialog, int x, int y) const;
  // Every modal run's resource number, in the order they started.
  const std::vector<int>& modalRuns() const { return modalRuns_; }
  int inputPanelShows() const { return panelShows_; }

  // --- Host
  int runModal(Dialog& dialog) override;
  void endModal(Dialog& dialog, int code) override;
  void setTimer(Dialog& dialog, int id, int periodMs) override;
  void killTimer(Dialog& dialog, int id) override;
  // Watched descriptors are looked at (without waiting) whenever time moves: one that has
  // bytes runs its dialog's onReadable before the timers due.
  void watchReadable(Dialog& dialog, int id, int fd) override;
  void unwatchReadable(Dialog& dialog, int id) override;
  bool watching(const Dialog& dialog, int id) const;
  MessageResult messageBox(Dialog* owner, const std::string& caption, const std::string& text, MessageButtons buttons,
                           MessageIcon icon) override;
  void beep(MessageIcon icon) override { beeps_.push_back(icon); }
  int popupMenu(Dialog& dialog, std::span<const MenuItem> items, Point screen) override;
  Size screenSize() override { return screen_; }
  bool inputPanelPresent() override { return panelPresent_; }
  bool inputPanelVisible() override { return panelPresent_ && panelVisible_; }
  void setInputPanelVisible(bool visible) override;
  void controlChanged(Dialog& dialog, int index, unsigned changes) override;
  void windowChanged(Dialog& dialog) override;
  void setFocus(Dialog& dialog, int id) override;
  void bringToTop(Dialog&) override {}
  void invalidate(Dialog& dialog, bool erase) override;
  void update(Dialog& dialog) override;
  void invalidateControl(Dialog& dialog, int index) override;
  std::unique_ptr<Canvas> clientCanvas(Dialog& dialog) override;

  struct Surface;

 private:
  struct Timer {
    Dialog* dialog;
    int id;
    int period;
    std::int64_t due;
    std::uint64_t order;
  };
  struct Window;

  Window* window(const Dialog& dialog) const;
  void create(Dialog& dialog, bool modal);
  void destroy(Dialog& dialog);
  void paint(Dialog& dialog, Window& w);
  bool fail(const std::string& message);

  Metrics metrics_;
  Size screen_{240, 320};
  Color background_ = rgb(255, 255, 255);
  std::int64_t now_ = 0;
  std::uint64_t timerOrder_ = 0;
  std::vector<Timer> timers_;
  struct Watch {
    Dialog* dialog;
    int id;
    int fd;
  };
  std::vector<Watch> watches_;
  void pollWatches();
  std::vector<std::unique_ptr<Window>> windows_;
  std::map<int, std::deque<Script>> scripts_;
  std::map<int, Script> everyScripts_;
  std::deque<Answerer> answers_;
  std::deque<int> popupChoices_;
  Unanswered unanswered_ = Unanswered::Fail;
  std::vector<MessageBoxRecord> boxes_;
  std::vector<MessageIcon> beeps_;
  std::vector<PopupRecord> popups_;
  std::vector<int> modalRuns_;
  bool panelPresent_ = true;
  bool panelVisible_ = false;
  int panelShows_ = 0;
};

// Readable values in test failure messages.
void PrintTo(const Rect& rect, std::ostream* os);
void PrintTo(const Point& point, std::ostream* os);
void PrintTo(const Size& size, std::ostream* os);
void PrintTo(const Color& color, std::ostream* os);

}  // namespace platform
