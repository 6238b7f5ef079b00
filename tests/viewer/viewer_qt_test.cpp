// The viewer opened from the timing screen's key "6" on the Qt host (offscreen), then driven
// with real key and mouse events: the view menu, the slider under the keyboard focus, Close.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <functional>

#include "platform/clock.h"
#include "platform/qt/qt_host.h"
#include "platform/settings_store.h"
#include "platform/user_locale.h"
#include "timing/timing_dialog.h"
#include "track/splits_file.h"
#include "viewer/viewer_dialog.h"
#include "viewer_qt_rig.h"
#include "viewer_screen_rig.h"

// Fontconfig keeps its caches until the process ends; not ours to free.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace {

using viewertest::poll;

template <typename T>
T* child(QWidget* window, const QString& text) {
  for (T* w : window->findChildren<T*>())
    if constexpr (std::is_same_v<T, QPushButton>) {
      if (w->text() == text) return w;
    } else {
      return w;
    }
  return nullptr;
}

TEST(ViewerOnQt, OpenedByKeySixAndDrivenByKeysAndClicks) {
  viewertest::OvalRun run;
  run.laps = 2;
  const std::string folder = viewertest::scratchFolder("viewer-qt");
  {
    viewertest::LoggingScreen screen(folder, "oval");
    screen.run(viewertest::RunScript{run.stream(viewertest::tenHertz())});
  }
  viewertest::QtTimingScreen qt(folder, "oval");
  platform::QtHost& host = qt.host;
  QObject& timers = qt.timers;
  CTimingDialog& timing = *qt.timing;

  std::string titleAfterMenu, cursorBefore, cursorAfter;
  bool viewerSeen = false, closed = false;
  int sliderAfter = -1, sliderAfterKey = -1;
  std::size_t splitsAfterMenu = 0;
  int slowPixels = 0;
  // The port error boxes of the timing screen are answered as the user would.
  poll(timers, [&] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) box->accept();
    return closed;
  });
  QTimer::singleShot(300, [&] {
    QWidget* window = host.window(timing);
    ASSERT_NE(window, nullptr);
    window->activateWindow();
    QTest::keyClick(window, '6');  // the viewer runs modally in here
  });
  // Once the viewer is up: its View button opens the menu, Down and Return choose "Track".
  poll(timers, [&] {
    QWidget* viewer = QApplication::activeModalWidget();
    if (!viewer || viewer->windowTitle() != "View") return false;
    viewerSeen = true;
    auto* combo = viewer->findChild<QComboBox*>();
    EXPECT_NE(combo, nullptr);
    QPushButton* view = child<QPushButton>(viewer, "View");
    EXPECT_NE(view, nullptr);
    if (!view) return true;
    QTimer::singleShot(100, [&] {
      auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      ASSERT_NE(menu, nullptr);
      QTest::keyClick(menu, Qt::Key_Down);
      QTest::keyClick(menu, Qt::Key_Return);
    });
    QTimer::singleShot(300, [&, viewer] {
      titleAfterMenu = viewer->windowTitle().toStdString();
      auto* slider = viewer->findChild<QSlider*>();
      ASSERT_NE(slider, nullptr);
      QLabel* cursor = nullptr;
      for (QLabel* l : viewer->findChildren<QLabel*>())
        if (l->text().contains("km/h")) cursor = l;
      ASSERT_NE(cursor, nullptr);
      cursorBefore = cursor->text().toStdString();
      // ">" under the keyboard focus, pressed with the space bar: the cursor moves with the
      // slider.
      QPushButton* forward = child<QPushButton>(viewer, ">");
      ASSERT_NE(forward, nullptr);
      forward->setFocus();
      for (int i = 0; i < 120; ++i) QTest::keyClick(forward, Qt::Key_Space);
      QTest::qWait(50);
      sliderAfter = slider->value();
      cursorAfter = cursor->text().toStdString();
      // The arrow keys on the focused slider move its thumb (line steps leave the marks).
      slider->setFocus();
      QTest::keyClick(slider, Qt::Key_Right);
      sliderAfterKey = slider->value();
      // The menu again: Up twice from the end chooses "Split at the cursor".
      QTimer::singleShot(100, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        QTest::keyClick(menu, Qt::Key_Up);
        QTest::keyClick(menu, Qt::Key_Up);
        QTest::keyClick(menu, Qt::Key_Return);
      });
      QTimer::singleShot(400, [&, viewer] {
        splitsAfterMenu = readSplitsFile(folder + "oval.splits.txt").splits.size();
        // The menu once more: Up four times from the end, "Track coloured by speed".
        QTimer::singleShot(100, [&] {
          auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
          ASSERT_NE(menu, nullptr);
          for (int i = 0; i < 4; ++i) QTest::keyClick(menu, Qt::Key_Up);
          QTest::keyClick(menu, Qt::Key_Return);
        });
        QTimer::singleShot(400, [&, viewer] {
          // The legend strip's slow end is drawn.
          const QImage picture = viewer->grab().toImage();
          for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
              if (picture.pixelColor(x, y) == QColor(0, 60, 255)) ++slowPixels;
          QTest::mouseClick(child<QPushButton>(viewer, "&Close"), Qt::LeftButton);
          QTimer::singleShot(200, [&] {
            closed = true;
            timing.endDialog(platform::IdCancel);
          });
        });
        QTest::mouseClick(child<QPushButton>(viewer, "View"), Qt::LeftButton);
      });
      QTest::mouseClick(child<QPushButton>(viewer, "View"), Qt::LeftButton);
    });
    QTest::mouseClick(view, Qt::LeftButton);
    return true;
  });
  timing.doModal();
  EXPECT_TRUE(viewerSeen);
  EXPECT_EQ(titleAfterMenu, "View-Track");
  EXPECT_FALSE(cursorBefore.empty());
  EXPECT_EQ(sliderAfter, 120);
  EXPECT_NE(cursorAfter, cursorBefore);  // the speeds at another sample
  // Lap 1 against itself: no time gained or lost at the cursor's place.
  EXPECT_TRUE(cursorAfter.ends_with(" km/h +0.00 s")) << cursorAfter;
  EXPECT_EQ(sliderAfterKey, 121);
  EXPECT_EQ(splitsAfterMenu, 1u);  // placed at the cursor and saved
  EXPECT_GT(slowPixels, 5);        // the track coloured by speed, its legend shown
}

}  // namespace
