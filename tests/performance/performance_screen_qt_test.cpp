// The performance screen on the real Qt host (offscreen platform), in real time, with real
// focus and key events: the test list is changed with the arrow keys, '2' typed into the
// From field is a digit, '2' on the test list presses Go; then a simulated launch written
// into a pseudo-terminal standing for the GPS port (at the receiver's pace until the start,
// five fixes per 100 ms after it) runs to the intermediate table. The beep plays through
// the Qt sound player.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QAbstractButton>
#include <QSoundEffect>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <string>
#include <vector>

#include "gpssim/launch.h"
#include "gpssim/output.h"
#include "performance/performance_dialog.h"
#include "platform/qt/qt_host.h"
#include "platform/qt/qt_sound.h"
#include "platform/settings_store.h"
#include "platform/user_locale.h"
#include "resources/resource_ids.h"

// Fontconfig keeps its caches until the process ends; not ours to free.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\nleak:libpulse\n"; }

namespace {

using namespace resources::performance;

TEST(PerformanceScreenOnQt, KeysFocusAndALaunch) {
  std::vector<std::string> fixes;
  {
    gpssim::CLaunchSimulator sim(gpssim::LaunchOptions{});
    for (gpssim::LaunchFix f; sim.next(f);) fixes.push_back(sim.sentences(f));
  }
  const std::string folder = testing::TempDir() + "kartivo-qt-perf/";
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);

  gpssim::CPseudoTerminal gps;
  std::string error;
  ASSERT_TRUE(gps.open(error)) << error;
  ::fcntl(gps.masterFd(), F_SETFL, ::fcntl(gps.masterFd(), F_GETFL) | O_NONBLOCK);

  platform::MemorySettingsStore store;
  store.open();
  store.writeString("Device1", gps.slavePath());
  store.writeString("Port", "1");
  store.writeString("Fichier", "circuit");
  store.close();
  platform::FixedUserLocale english(platform::kLcidEnglishUs);

  int argc = 1;
  char name[] = "performance_screen_qt_test";
  char* argv[] = {name, nullptr};
  QApplication application(argc, argv);
  {
    platform::QtHost host;
    platform::QtSoundPlayer sound;
    ScreenServices services;
    services.settingsStore = &store;
    services.locale = &english;
    services.programFolder = folder;
    CPerformanceDialog screen(services);
    screen.autoFullScreen = 0;

    enum Stage { WaitReady, Keys, Driving, Done } stage = WaitReady;
    std::size_t next = 0;
    std::string typedIntoFrom, stepAfterRefusal, statusAfterRefusal;
    bool armedByDigitInFrom = true, armedByKeyOnList = false;
    int rowsAtEnd = 0;
    QTimer driver;
    QObject::connect(&driver, &QTimer::timeout, [&] {
      if (!screen.isOpen()) return;
      switch (stage) {
        case WaitReady:
          if (next == 0) ::write(gps.masterFd(), fixes[0].data(), fixes[0].size()), next = 1;
          if (screen.isEnabled(IdGo)) stage = Keys;
          return;
        case Keys: {
          auto* list = qobject_cast<QComboBox*>(host.controlWidget(screen, IdTest));
          auto* from = qobject_cast<QLineEdit*>(host.controlWidget(screen, IdFrom));
          if (!list || !from) {
            ADD_FAILURE() << "no combo box or edit";
            screen.endDialog(platform::IdCancel);
            return;
          }
          QWidget* window = host.window(screen);
          window->activateWindow();
          (void)QTest::qWaitForWindowActive(window);
          list->setFocus(Qt::TabFocusReason);
          for (int k = 0; k < 4; ++k) QTest::keyClick(list, Qt::Key_Down);  // to "60-90-120... km/h"
          from->setFocus(Qt::MouseFocusReason);
          QTest::keyClick(from, Qt::Key_End);
          QTest::keyClick(from, Qt::Key_2);
          typedIntoFrom = from->text().toStdString();
          armedByDigitInFrom = screen.engine.armed;
          QTest::keyClick(from, Qt::Key_Backspace);
          // "7,5" typed into Step is refused, visibly.
          if (auto* step = qobject_cast<QLineEdit*>(host.controlWidget(screen, IdStep))) {
            step->setFocus(Qt::MouseFocusReason);
            step->selectAll();
            QTest::keyClicks(step, "7,5");
            list->setFocus(Qt::TabFocusReason);
            stepAfterRefusal = step->text().toStdString();
            statusAfterRefusal = screen.text(IdStatus);
          }
          list->setFocus(Qt::TabFocusReason);  // leaving From: the table is shown again
          QTest::keyClick(list, Qt::Key_2);
          armedByKeyOnList = screen.engine.armed;
          stage = Driving;
          return;
        }
        case Driving:
          // In step with the receiver until the start (4 s after Go, before the car leaves).
          for (int k = 0; k < (screen.engine.started ? 5 : 1) && next < fixes.size(); ++k, ++next)
            ::write(gps.masterFd(), fixes[next].data(), fixes[next].size());
          if (screen.engine.started && !screen.engine.armed) {
            rowsAtEnd = screen.listCount(IdIntermediateList);
            stage = Done;
            screen.endDialog(platform::IdCancel);
          } else if (next >= fixes.size() && gps.pending() == 0) {
            screen.endDialog(platform::IdCancel);
          }
          return;
        case Done: return;
      }
    });
    driver.start(100);
    QTimer::singleShot(90000, [&] { screen.endDialog(platform::IdCancel); });  // never hang

    screen.doModal();
    driver.stop();

    EXPECT_EQ(screen.comboSelection(IdTest), 4);
    EXPECT_EQ(typedIntoFrom, "602");
    EXPECT_EQ(stepAfterRefusal, "20");
    EXPECT_EQ(statusAfterRefusal, "Step 7,5 refused: whole km/h, 1 or more");
    EXPECT_FALSE(armedByDigitInFrom);
    EXPECT_TRUE(armedByKeyOnList);
    EXPECT_EQ(screen.text(IdGo), "&Retry");
    ASSERT_EQ(stage, Done) << "the run did not end; status: " << screen.text(IdStatus);
    EXPECT_GE(rowsAtEnd, 5);
    EXPECT_EQ(screen.listItemText(IdIntermediateList, 0, 0), "60-80 km/h");
    EXPECT_EQ(screen.listItemText(IdIntermediateList, 0, 1), "1.1 sec.");
    // The beep was loaded once and kept: a missing sound device plays nothing, no harm.
    QSoundEffect* beep = sound.effect(folder + "go.wav");
    ASSERT_NE(beep, nullptr);
    EXPECT_EQ(beep->source(), QUrl::fromLocalFile(QString::fromStdString(folder + "go.wav")));
  }
}

// Day mode (ModeJour) on the real host: the window's free corner is white, and the status
// line black on white in bold; off, neither.
TEST(PerformanceScreenOnQt, DayModeIsBlackOnWhite) {
  int argc = 1;
  char name[] = "performance_screen_qt_test";
  char* argv[] = {name, nullptr};
  QApplication application(argc, argv);
  for (std::uint32_t day : {0u, 1u}) {
    SCOPED_TRACE(day);
    const std::string folder = testing::TempDir() + "kartivo-qt-perf-day/";
    std::filesystem::create_directories(folder);
    platform::MemorySettingsStore store;
    store.open();
    store.writeString("Device1", "/nonexistent/kartivo-day-gps");
    store.writeString("Port", "1");
    store.writeDword("ModeJour", day);
    store.close();
    platform::FixedUserLocale english(platform::kLcidEnglishUs);
    platform::QtHost host;
    ScreenServices services;
    services.settingsStore = &store;
    services.locale = &english;
    services.programFolder = folder;
    CPerformanceDialog screen(services);
    screen.autoFullScreen = 0;
    QRgb corner = 0;
    QColor statusText, statusBack;
    int statusWeight = 0;
    QTimer answering;  // the missing port's message box
    QObject::connect(&answering, &QTimer::timeout, [&] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
        if (QAbstractButton* ok = box->button(QMessageBox::Ok)) ok->click();
    });
    answering.start(20);
    QTimer::singleShot(800, [&] {
      QWidget* window = host.window(screen);
      QWidget* status = host.controlWidget(screen, IdStatus);
      if (!window || !status) {
        ADD_FAILURE() << "no window or status line";
      } else {
        corner = window->grab().toImage().pixel(3, 3);
        statusText = status->palette().color(QPalette::WindowText);
        statusBack = status->palette().color(QPalette::Window);
        statusWeight = status->font().weight();
      }
      screen.endDialog(platform::IdCancel);
    });
    QTimer::singleShot(20000, [&] { screen.endDialog(platform::IdCancel); });  // never hang
    screen.doModal();
    if (day) {
      EXPECT_EQ(QColor(corner), QColor(Qt::white));
      EXPECT_EQ(statusText, QColor(Qt::black));
      EXPECT_EQ(statusBack, QColor(Qt::white));
      EXPECT_GE(statusWeight, QFont::Bold);
    } else {
      EXPECT_LT(statusWeight, QFont::Bold);
    }
  }
}

}  // namespace
