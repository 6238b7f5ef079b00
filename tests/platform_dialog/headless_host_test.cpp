// The headless host: virtual time, nested modal runs, scripted boxes and menus, drawing.

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/dialog/dialog.h"
#include "platform/testing/headless_host.h"
#include "test_templates.h"

using namespace platform;

namespace {

struct Tick {
  int dialog;
  int timer;
  std::int64_t at;
  bool operator==(const Tick&) const = default;
  friend void PrintTo(const Tick& t, std::ostream* os) { *os << t.dialog << ":" << t.timer << "@" << t.at; }
};

// Logs its timer ticks (with the virtual time) into a shared list.
class TimedDialog : public Dialog {
 public:
  TimedDialog(const DialogTemplate* t, HeadlessHost& host, std::vector<Tick>& log, Dialog* parent = nullptr)
      : Dialog(t, parent), host_(host), log_(log) {}
  std::function<void(int)> onTick;
  std::function<void(int, Notification)> onCmd;
  void onTimer(int id) override {
    log_.push_back({resource(), id, host_.now()});
    if (onTick) onTick(id);
  }
  void onCommand(int id, Notification code) override {
    if (onCmd) onCmd(id, code);
    Dialog::onCommand(id, code);
  }

 private:
  HeadlessHost& host_;
  std::vector<Tick>& log_;
};

TEST(HeadlessTime, DueTimersFireInTimeOrderAndRepeat) {
  HeadlessHost host;
  std::vector<Tick> log;
  TimedDialog d(&testdialogs::form, host, log);
  ASSERT_TRUE(host.open(d));
  d.setTimer(2, 100);
  d.setTimer(1, 40);
  d.setTimer(3, 100);  // same period as 2, set later: fires after it
  host.advance(210);
  EXPECT_EQ(log, (std::vector<Tick>{{900, 1, 40},
                                    {900, 1, 80},
                                    {900, 2, 100},
                                    {900, 3, 100},
                                    {900, 1, 120},
                                    {900, 1, 160},
                                    {900, 2, 200},  // equal times: in the order set
                                    {900, 1, 200},
                                    {900, 3, 200}}));
  EXPECT_EQ(host.now(), 210);

  // Setting a running timer again restarts its period; killing stops it.
  log.clear();
  d.setTimer(1, 50);
  d.killTimer(2);
  d.killTimer(3);
  host.advance(100);
  EXPECT_EQ(log, (std::vector<Tick>{{900, 1, 260}, {900, 1, 310}}));
}

TEST(HeadlessTime, HandlersMayStopOrRestartTimers) {
  HeadlessHost host;
  std::vector<Tick> log;
  TimedDialog d(&testdialogs::form, host, log);
  ASSERT_TRUE(host.open(d));
  d.onTick = [&](int id) {
    if (id == 5) d.killTimer(5);  // a one-shot timer
    if (id == 1 && host.now() == 20) d.setTimer(7, 15);
  };
  d.setTimer(5, 3000);
  d.setTimer(1, 10);
  host.advance(3000);
  int fives = 0, sevens = 0;
  for (const Tick& t : log) {
    fives += t.timer == 5;
    sevens += t.timer == 7;
  }
  EXPECT_EQ(fives, 1);
  EXPECT_EQ(sevens, (3000 - 20) / 15);
  EXPECT_FALSE(host.timerActive(d, 5));
  EXPECT_EQ(host.timerPeriod(d, 1), 10);
  // Closing the dialog stops its timers.
  host.close(d);
  log.clear();
  host.advance(1000);
  EXPECT_TRUE(log.empty());
}

TEST(HeadlessTime, ABlockedInterfaceFiresEachMissedTimerOnce) {
  HeadlessHost host;
  std::vector<Tick> log;
  TimedDialog d(&testdialogs::form, host, log);
  ASSERT_TRUE(host.open(d));
  d.onTick = [&](int id) {
    if (id == 1 && host.now() == 10) host.block(6000);  // a long sleep in the handler
  };
  d.setTimer(1, 10);
  d.setTimer(2, 100);
  host.advance(6030);
  EXPECT_EQ(log, (std::vector<Tick>{{900, 1, 10},
                                    {900, 1, 6010},  // once each, not 600 times
                                    {900, 2, 6010},
                                    {900, 1, 6020},
                                    {900, 1, 6030}}));
}

TEST(HeadlessModal, OwnerTimersKeepFiringInsideANestedDialog) {
  HeadlessHost host;
  std::vector<Tick> log;
  TimedDialog owner(&testdialogs::form, host, log);
  ASSERT_TRUE(host.open(owner));
  owner.setTimer(1, 10);
  int result = 0;
  owner.onCmd = [&](int id, Notification) {
    if (id != 21) return;
    TimedDialog child(&testdialogs::child, host, log, &owner);
    result = child.doModal();
  };
  host.onModal(901, [&](Dialog& child) {
    child.setTimer(9, 25);
    host.advance(50);
    host.click(child, IdOk);
  });
  owner.enable(21, true);
  host.click(owner, 21);
  EXPECT_EQ(result, IdOk);
  EXPECT_EQ(log,
            (std::vector<Tick>{
                {900, 1, 10}, {900, 1, 20}, {901, 9, 25}, {900, 1, 30}, {900, 1, 40}, {900, 1, 50}, {901, 9, 50}}));
  EXPECT_EQ(host.modalRuns(), (std::vector<int>{901}));
  EXPECT_EQ(host.openDialogs(), (std::vector<Dialog*>{&owner}));
}

TEST(HeadlessModal, EndingDuringInitialisationSkipsTheScript) {
  struct Quitter : Dialog {
    Quitter() : Dialog(&testdialogs::child) {}
    bool onInitDialog() override {
      endDialog(42);
      return true;
    }
  } dialog;
  HeadlessHost host;
  EXPECT_EQ(dialog.doModal(), 42);
  EXPECT_FALSE(dialog.isOpen());
}

TEST(HeadlessModal, MissingScriptsAndAnswersFailTheTest) {
  EXPECT_NONFATAL_FAILURE(
      {
        HeadlessHost host;
        Dialog d(&testdialogs::child);
        EXPECT_EQ(d.doModal(), IdCancel);
      },
      "dialog 901 run modally without a script");
  EXPECT_NONFATAL_FAILURE(
      {
        HeadlessHost host;
        Dialog d(&testdialogs::child);
        host.onModal(901, [](Dialog&) {});
        EXPECT_EQ(d.doModal(), IdCancel);
      },
      "dialog 901 still open after its script");
  EXPECT_NONFATAL_FAILURE(
      {
        HeadlessHost host;
        Dialog d(&testdialogs::child);
        host.open(d);
        EXPECT_EQ(d.messageBox("Replace existing file ?", "Question", MessageButtons::YesNo), MessageResult::No);
      },
      "Replace existing file ?");
}

TEST(HeadlessBoxes, AnswersAreTakenInOrderAndRecorded) {
  HeadlessHost host;
  std::vector<Tick> log;
  TimedDialog d(&testdialogs::form, host, log);
  ASSERT_TRUE(host.open(d));
  d.setTimer(1, 10);
  host.answer(MessageResult::Yes);
  // A box may itself let time pass (the user takes a while to answer).
  host.answer([&](const MessageBoxRecord& box) {
    EXPECT_EQ(box.caption, "Erreur");
    host.advance(30);
    return MessageResult::Ok;
  });
  EXPECT_EQ(d.messageBox("Sauvegarder ?", "Question", MessageButtons::YesNo, MessageIcon::Question),
            MessageResult::Yes);
  EXPECT_EQ(d.messageBox("Impossible", "Erreur", MessageButtons::Ok, MessageIcon::Error), MessageResult::Ok);
  EXPECT_EQ(log.size(), 3u);
  ASSERT_EQ(host.messageBoxes().size(), 2u);
  EXPECT_EQ(host.messageBoxes()[0].ownerResource, 900);
  EXPECT_EQ(host.messageBoxes()[0].buttons, MessageButtons::YesNo);
  EXPECT_EQ(host.messageBoxes()[1].icon, MessageIcon::Error);

  // Without answers, the default policy answers Ok or No.
  host.setUnanswered(HeadlessHost::Unanswered::Default);
  EXPECT_EQ(d.messageBox("?", "Question", MessageButtons::YesNo), MessageResult::No);
  d.beep(MessageIcon::Warning);
  EXPECT_EQ(host.beeps(), (std::vector<MessageIcon>{MessageIcon::Warning}));
}

TEST(HeadlessMenus, ChosenCommandIsDeliveredAsACommand) {
  HeadlessHost host;
  std::vector<Tick> log;
  TimedDialog d(&testdialogs::form, host, log);
  ASSERT_TRUE(host.open(d));
  std::vector<int> commands;
  d.onCmd = [&](int id, Notification code) {
    if (code == Notification::Clicked) commands.push_back(id);
  };
  host.choosePopup(501);
  EXPECT_EQ(d.popupMenu(testdialogs::menu, 0, Point{100, 20}), 501);
  host.choosePopup(0);
  EXPECT_EQ(d.popupMenu(testdialogs::menu, 1, Point{0, 0}), 0);
  EXPECT_EQ(commands, (std::vector<int>{501}));
  ASSERT_EQ(host.popups().size(), 2u);
  EXPECT_EQ(host.popups()[0].items, (std::vector<std::string>{"Tableau", "", "Circuit"}));
  EXPECT_EQ(host.popups()[0].at, (Point{100, 20}));
  EXPECT_EQ(host.popups()[1].items, (std::vector<std::string>{"Autre"}));
}

class Painter : public Dialog {
 public:
  Painter() : Dialog(&testdialogs::form) {}
  int paints = 0;
  void onPaint(Canvas& canvas) override {
    ++paints;
    canvas.fillRect(Rect{0, 0, 10, 10}, rgb(0, 0, 255));
    Pen old = canvas.selectPen(Pen{rgb(255, 0, 0), 1, PenStyle::Solid});
    canvas.moveTo(20, 5);
    canvas.lineTo(30, 5);
    canvas.selectPen(Pen{rgb(0, 255, 0), 1, PenStyle::Dash});
    canvas.moveTo(20, 8);
    canvas.lineTo(40, 8);
    canvas.selectPen(Pen{rgb(0, 0, 0), 3, PenStyle::Dash});
    canvas.moveTo(20, 20);
    canvas.lineTo(40, 20);
    canvas.selectPen(old);
    canvas.selectFont(Font{"Arial", 15, 400});
    canvas.drawText(50, 50, "t(s)");
  }
};

TEST(HeadlessDrawing, PaintIsRecordedAndDrawnIntoTheRaster) {
  HeadlessHost host;
  Painter d;
  ASSERT_TRUE(host.open(d));
  EXPECT_EQ(d.paints, 1);  // the first paint when the dialog shows
  const Color blue = rgb(0, 0, 255), red = rgb(255, 0, 0), green = rgb(0, 255, 0);
  EXPECT_EQ(host.pixel(d, 9, 9), blue);
  EXPECT_EQ(host.pixel(d, 10, 10), host.background());
  // Lines stop one pixel short of their end point.
  EXPECT_EQ(host.pixel(d, 20, 5), red);
  EXPECT_EQ(host.pixel(d, 29, 5), red);
  EXPECT_EQ(host.pixel(d, 30, 5), host.background());
  // A one-pixel dashed pen leaves gaps; a wide one draws solid, three pixels thick.
  int gaps = 0;
  for (int x = 20; x < 40; ++x) gaps += host.pixel(d, x, 8) != green;
  EXPECT_GT(gaps, 0);
  for (int x = 20; x < 40; ++x) {
    EXPECT_EQ(host.pixel(d, x, 19), black);
    EXPECT_EQ(host.pixel(d, x, 21), black);
  }
  // Outside the surface reads black.
  EXPECT_EQ(host.pixel(d, -1, 0), black);

  const auto& calls = host.drawCalls(d);
  ASSERT_FALSE(calls.empty());
  const DrawCall& text = calls.back();
  EXPECT_EQ(text.kind, DrawCall::Kind::Text);
  EXPECT_EQ(text.text, "t(s)");
  EXPECT_EQ(text.x, 50);
  EXPECT_EQ(text.font.face, "Arial");
  EXPECT_TRUE(text.inPaint);
  EXPECT_EQ(calls[3].kind, DrawCall::Kind::LineTo);
  EXPECT_EQ(calls[3].pen.color, red);
}

TEST(HeadlessDrawing, InvalidateRepaintsOnceAndClientCanvasDrawsOutsidePaint) {
  HeadlessHost host;
  Painter d;
  ASSERT_TRUE(host.open(d));
  {
    std::unique_ptr<Canvas> canvas = d.clientCanvas();
    ASSERT_TRUE(canvas);
    // Read and replace a few pixels, as the viewer's cursor marks do.
    const Color under = canvas->pixel(5, 5);
    canvas->setPixel(5, 5, rgb(1, 2, 3));
    EXPECT_EQ(canvas->pixel(5, 5), rgb(1, 2, 3));
    canvas->setPixel(100, 100, rgb(9, 9, 9));
    EXPECT_EQ(under, rgb(0, 0, 255));
  }
  EXPECT_FALSE(host.drawCalls(d).back().inPaint);
  // Without erasing, the paint draws over what is there.
  d.invalidate(false);
  d.invalidate(false);
  d.update();
  EXPECT_EQ(d.paints, 2);
  EXPECT_EQ(host.pixel(d, 100, 100), rgb(9, 9, 9));
  // Erasing clears the background first.
  d.invalidate(true);
  host.flushPaints();
  EXPECT_EQ(d.paints, 3);
  EXPECT_EQ(host.pixel(d, 100, 100), host.background());
  EXPECT_EQ(host.pixel(d, 5, 5), rgb(0, 0, 255));
  host.close(d);
  EXPECT_EQ(d.clientCanvas(), nullptr);
}

TEST(HeadlessDrawing, AnUpdateAskedForWhilePaintingWaitsForTheNextPaint) {
  struct Restless : Dialog {
    Restless() : Dialog(&testdialogs::blank) {}
    int paints = 0;
    void onPaint(Canvas&) override {
      ++paints;
      invalidate(true);
      update();  // must not paint again from inside this paint
    }
  } d;
  HeadlessHost host;
  ASSERT_TRUE(host.open(d));
  EXPECT_EQ(d.paints, 1);
  host.flushPaints();
  EXPECT_EQ(d.paints, 2);
}

TEST(HeadlessInputPanel, ShowsAndHidesOnlyWhenPresent) {
  HeadlessHost host;
  Dialog d(&testdialogs::child);
  ASSERT_TRUE(host.open(d));
  d.setInputPanelVisible(true);
  EXPECT_TRUE(d.inputPanelVisible());
  EXPECT_EQ(host.inputPanelShows(), 1);
  host.setInputPanelPresent(false);
  EXPECT_FALSE(d.inputPanelPresent());
  EXPECT_FALSE(d.inputPanelVisible());
}

}  // namespace
