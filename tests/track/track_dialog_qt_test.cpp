// The track dialog on the real Qt host (offscreen platform), with real focus and keys: the
// split buttons are reached with Tab and pressed with Space, and the split is in the file.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QTest>
#include <QTimer>
#include <cstring>
#include <filesystem>
#include <unistd.h>

#include "gps/nmea_parser.h"
#include "platform/qt/qt_host.h"
#include "platform/user_locale.h"
#include "resources/resource_ids.h"
#include "track/splits_file.h"
#include "track/track_dialog.h"

// Fontconfig keeps its caches until the process ends; not ours to free.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace {

using namespace resources::track;

TEST(TrackDialogOnQt, SplitButtonsByKeys) {
  int argc = 1;
  char name[] = "track_dialog_qt_test";
  char* argv[] = {name, nullptr};
  QApplication application(argc, argv);
  const std::string folder = testing::TempDir() + "kartivo-track-qt-" + std::to_string(::getpid()) + "/";
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  platform::FixedUserLocale english(platform::kLcidEnglishUs);
  platform::QtHost host;
  CNmeaParser parser;
  const char* rmc = "$GPRMC,101501.0,A,4650.5355,N,00033.2052,E,60.0,90.0,010626,,,A\r\n";
  parser.feed(rmc, static_cast<unsigned>(std::strlen(rmc)));

  CTrackDialog dialog;
  dialog.services.programFolder = folder;
  dialog.services.locale = &english;
  dialog.gpsParser = &parser;
  dialog.fileName = "genets";
  std::size_t afterAdd = 0, afterClear = 99;
  std::string countAfterAdd;
  bool added = false;
  QTimer::singleShot(300, [&] {
    QWidget* window = host.window(dialog);
    QWidget* altitude = host.controlWidget(dialog, IdFinishAltitude);
    auto* add = qobject_cast<QAbstractButton*>(host.controlWidget(dialog, IdAddSplit));
    auto* clear = qobject_cast<QAbstractButton*>(host.controlWidget(dialog, IdClearSplits));
    if (!window || !add || !clear || !altitude) {
      ADD_FAILURE() << "no split buttons";
      dialog.endDialog(platform::IdCancel);
      return;
    }
    window->activateWindow();
    (void)QTest::qWaitForWindowActive(window);
    // From the last edit before them, Tab reaches +Split: the finish line's edits are
    // disabled, so start from the start altitude.
    host.controlWidget(dialog, IdStartAltitude)->setFocus(Qt::TabFocusReason);
    for (int i = 0; i < 4 && QApplication::focusWidget() != add; ++i)
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    added = QApplication::focusWidget() == add;
    QTest::keyClick(add, Qt::Key_Space);
    afterAdd = readSplitsFile(folder + "genets.splits.txt").splits.size();
    countAfterAdd = clear->text().toStdString();
    clear->setFocus(Qt::TabFocusReason);
    QTest::keyClick(clear, Qt::Key_Space);
    afterClear = readSplitsFile(folder + "genets.splits.txt").splits.size();
    dialog.endDialog(platform::IdCancel);
  });
  QTimer::singleShot(20000, [&] { dialog.endDialog(platform::IdCancel); });  // never hang
  dialog.doModal();

  EXPECT_TRUE(added) << "Tab did not reach +Split";
  EXPECT_EQ(afterAdd, 1u);
  EXPECT_EQ(countAfterAdd, "1 split");
  EXPECT_EQ(afterClear, 0u);
  std::filesystem::remove_all(folder);
}

}  // namespace
