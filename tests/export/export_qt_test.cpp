// The viewer's Export command on the Qt host (offscreen): the viewer opened from the timing
// screen's key "6", its menu opened by a click on View, Export chosen with the arrow keys and
// Return; the files appear beside the log and the box that names them is answered with Return.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <functional>

#include "../viewer/viewer_qt_rig.h"
#include "../viewer/viewer_screen_rig.h"
#include "export/session_export.h"
#include "platform/clock.h"
#include "platform/qt/qt_host.h"
#include "platform/settings_store.h"
#include "platform/user_locale.h"
#include "timing/timing_dialog.h"
#include "viewer/viewer_dialog.h"

// Fontconfig keeps its caches until the process ends; not ours to free.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace {

using viewertest::poll;

QPushButton* button(QWidget* window, const QString& text) {
  for (QPushButton* b : window->findChildren<QPushButton*>())
    if (b->text() == text) return b;
  return nullptr;
}

TEST(ExportOnQt, ChosenFromTheViewMenuWithKeys) {
  viewertest::OvalRun run;
  run.laps = 2;
  const std::string folder = viewertest::scratchFolder("export-qt");
  {
    viewertest::LoggingScreen screen(folder, "oval");
    screen.run(viewertest::RunScript{run.stream(viewertest::tenHertz())});
  }
  viewertest::QtTimingScreen qt(folder, "oval");
  platform::QtHost& host = qt.host;
  QObject& timers = qt.timers;
  CTimingDialog& timing = *qt.timing;

  std::string exportedText;
  bool viewerSeen = false, closed = false;
  // Message boxes: the export's is read, then answered with Return under its focus; the
  // timing screen's port errors are accepted.
  poll(timers, [&] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      if (box->text().startsWith("Exported:")) {
        exportedText = box->text().toStdString();
        QTest::keyClick(box, Qt::Key_Return);
      } else {
        box->accept();
      }
    }
    return closed;
  });
  QTimer::singleShot(300, [&] {
    QWidget* window = host.window(timing);
    ASSERT_NE(window, nullptr);
    window->activateWindow();
    QTest::keyClick(window, '6');
  });
  poll(timers, [&] {
    QWidget* viewer = QApplication::activeModalWidget();
    if (!viewer || viewer->windowTitle() != "View") return false;
    viewerSeen = true;
    QPushButton* view = button(viewer, "View");
    EXPECT_NE(view, nullptr);
    if (!view) return true;
    // Up from the end, one key at a time, until "Export" is the active item (the menu's other
    // commands may move it), then Return.
    QTimer::singleShot(100, [&] {
      auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      ASSERT_NE(menu, nullptr);
      const auto active = [menu] { return menu->activeAction() ? menu->activeAction()->text().toStdString() : ""; };
      for (int i = 0; i < 20 && active() != "Export"; ++i) QTest::keyClick(menu, Qt::Key_Up);
      EXPECT_EQ(active(), "Export");
      QTest::keyClick(menu, Qt::Key_Return);
    });
    poll(timers, [&, viewer] {
      if (exportedText.empty()) return false;
      QTimer::singleShot(200, [&, viewer] {
        QTest::mouseClick(button(viewer, "&Close"), Qt::LeftButton);
        QTimer::singleShot(200, [&] {
          closed = true;
          timing.endDialog(platform::IdCancel);
        });
      });
      return true;
    });
    QTest::mouseClick(view, Qt::LeftButton);
    return true;
  });
  timing.doModal();
  EXPECT_TRUE(viewerSeen);
  for (const char* extension : {".vbo", ".csv", ".gpx", ".kml", ".laps.csv"}) {
    SCOPED_TRACE(extension);
    const std::string path = folder + "oval" + extension;
    EXPECT_NE(exportedText.find(path), std::string::npos) << exportedText;
    EXPECT_GT(std::filesystem::file_size(path), 100u);
  }
  EXPECT_EQ(viewertest::readFile(folder + "oval.laps.csv").rfind("lap;time s;", 0), 0u);
}

// Another logger's VBO file as the recording: the viewer opened on it by key "6" lists its
// laps in the time table, chosen from the menu with the keys.
TEST(ExportOnQt, AVboFileOpensAsARecording) {
  viewertest::OvalRun run;
  run.laps = 2;
  const std::string folder = viewertest::scratchFolder("vbo-qt");
  std::size_t lapsRecorded = 0;
  {
    const std::string recorded = viewertest::scratchFolder("vbo-qt-log");
    viewertest::LoggingScreen screen(recorded, "oval");
    lapsRecorded = screen.run(viewertest::RunScript{run.stream(viewertest::tenHertz())}).size();
    viewertest::Viewer viewer(recorded, "oval");
    viewertest::writeFile(folder + "other.vbo",
                          kartivo::exporting::exportVbo(kartivo::exporting::sessionFromViewer(viewer.model, "other", 0)));
  }
  ASSERT_GT(lapsRecorded, 0u);
  viewertest::QtTimingScreen qt(folder, "other");
  platform::QtHost& host = qt.host;
  QObject& timers = qt.timers;
  CTimingDialog& timing = *qt.timing;

  std::vector<std::string> firstCells;
  bool closed = false;
  poll(timers, [&] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) box->accept();
    return closed;
  });
  QTimer::singleShot(300, [&] {
    QWidget* window = host.window(timing);
    ASSERT_NE(window, nullptr);
    window->activateWindow();
    QTest::keyClick(window, '6');
  });
  poll(timers, [&] {
    QWidget* viewer = QApplication::activeModalWidget();
    if (!viewer || viewer->windowTitle() != "View") return false;
    QPushButton* view = button(viewer, "View");
    EXPECT_NE(view, nullptr);
    if (!view) return true;
    // Down twice: "Time table".
    QTimer::singleShot(100, [&] {
      auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      ASSERT_NE(menu, nullptr);
      QTest::keyClick(menu, Qt::Key_Down);
      QTest::keyClick(menu, Qt::Key_Down);
      QTest::keyClick(menu, Qt::Key_Return);
    });
    QTimer::singleShot(400, [&, viewer] {
      if (auto* table = viewer->findChild<QTableWidget*>())
        for (int r = 0; r < table->rowCount(); ++r)
          if (table->item(r, 0)) firstCells.push_back(table->item(r, 0)->text().toStdString());
      QTest::mouseClick(button(viewer, "&Close"), Qt::LeftButton);
      QTimer::singleShot(200, [&] {
        closed = true;
        timing.endDialog(platform::IdCancel);
      });
    });
    QTest::mouseClick(view, Qt::LeftButton);
    return true;
  });
  timing.doModal();
  // The recorded laps (and the lap from the first fix when Start placed the line through it).
  ASSERT_GE(firstCells.size(), lapsRecorded);
  ASSERT_LE(firstCells.size(), lapsRecorded + 1);
  EXPECT_EQ(firstCells.front(), std::to_string(firstCells.size()) + "-other");
}

}  // namespace
