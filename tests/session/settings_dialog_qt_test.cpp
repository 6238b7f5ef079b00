// The settings dialog on the real Qt host (offscreen platform), with real focus and keys:
// the rollout box of the performance runs, the box of times to the hundredth and the day
// mode box are reached with Tab, checked with Space, and OK keeps them in the settings
// (Roulage, Centiemes, ModeJour); the u-blox button sets a simulated receiver.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include "platform/qt/qt_host.h"
#include "platform/settings_store.h"
#include "platform/user_locale.h"
#include "resources/resource_ids.h"
#include "session/settings_dialog.h"
#include "support/child_process.h"

// Fontconfig keeps its caches until the process ends; not ours to free.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace {

using testsupport::ChildProcess;
using namespace resources::settings;

// A check box of the settings reached with Tab from the control before it, checked with
// Space, and OK keeps it in the settings under its value name.
struct BoxCase {
  const char* label;     // the box's text in the dialog's language
  bool french;
  int box, before;       // the box and the control Tab leaves from
  int SettingsFields::*field;
  const char* valueName;
};

TEST(SettingsDialogOnQt, BoxesByKeys) {
  int argc = 1;
  char name[] = "settings_dialog_qt_test";
  char* argv[] = {name, nullptr};
  QApplication application(argc, argv);
  const BoxCase cases[] = {
      {"Rollout 0.3 m", false, IdRollout, IdPerformanceMode, &SettingsFields::rollout, "Roulage"},
      {"Centièmes", true, IdHundredths, IdFullScreen, &SettingsFields::hundredths, "Centiemes"},
      {"Mode jour", true, IdDayMode, resources::IdCancel, &SettingsFields::dayMode, "ModeJour"},
  };
  for (const BoxCase& c : cases) {
    SCOPED_TRACE(c.label);
    platform::MemorySettingsStore store;
    platform::FixedUserLocale locale(c.french ? platform::kLcidFrench : platform::kLcidEnglishUs);
    platform::QtHost host;
    CSettingsDialog dialog;
    dialog.services.settingsStore = &store;
    dialog.services.locale = &locale;
    dialog.loadSettings(c.french);
    ASSERT_EQ(dialog.*c.field, 0);

    std::string label;
    bool focused = false, checkedByKey = false;
    QTimer::singleShot(300, [&] {
      QWidget* window = host.window(dialog);
      auto* box = qobject_cast<QAbstractButton*>(host.controlWidget(dialog, c.box));
      QWidget* before = host.controlWidget(dialog, c.before);
      auto* ok = qobject_cast<QAbstractButton*>(host.controlWidget(dialog, resources::IdOk));
      if (!window || !box || !before || !ok) {
        ADD_FAILURE() << "no box, control before it or OK";
        dialog.endDialog(platform::IdCancel);
        return;
      }
      window->activateWindow();
      (void)QTest::qWaitForWindowActive(window);
      label = box->text().toStdString();
      before->setFocus(Qt::MouseFocusReason);
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);  // the next control
      focused = QApplication::focusWidget() == box;
      QTest::keyClick(box, Qt::Key_Space);
      checkedByKey = box->isChecked();
      ok->setFocus(Qt::TabFocusReason);
      QTest::keyClick(ok, Qt::Key_Space);
    });
    QTimer::singleShot(20000, [&] { dialog.endDialog(platform::IdCancel); });  // never hang
    EXPECT_EQ(dialog.doModal(), platform::IdOk);

    EXPECT_EQ(label, c.label);
    EXPECT_TRUE(focused);
    EXPECT_TRUE(checkedByKey);
    EXPECT_EQ(dialog.*c.field, 1);
    const auto* stored = store.stored().find(c.valueName);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->dword, 1u);
  }
}

// "u-blox 10 Hz", reached with Tab and pressed with Space, sets the simulator's u-blox
// receiver on a pseudo-terminal and says the rate it then delivers (or that it refused).
TEST(SettingsDialogOnQt, UbloxButtonSetsTheReceiverAndSaysTheRate) {
  int argc = 1;
  char name[] = "settings_dialog_qt_test";
  char* argv[] = {name, nullptr};
  QApplication application(argc, argv);
  struct Case {
    const char* label;
    std::vector<std::string> receiver;
    const char* said;
  } cases[] = {
      {"an M8", {"--ublox", "8"}, "10.0 Hz"},
      {"a 9 that refuses", {"--ublox", "9", "--ublox-nak"}, "rate refused: 1.0 Hz"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    std::vector<std::string> simArgs{KARTIVO_BINARY_DIR "/tools/kartivo-gps-sim/kartivo-gps-sim", "--pty"};
    simArgs.insert(simArgs.end(), c.receiver.begin(), c.receiver.end());
    simArgs.push_back(KARTIVO_SOURCE_DIR "/samples/genets.circuit");
    ChildProcess sim(simArgs);
    ASSERT_TRUE(sim.started());
    const std::string pty = sim.errLine("pty: ", 5);
    ASSERT_FALSE(pty.empty()) << sim.err;

    platform::MemorySettingsStore store;
    platform::FixedUserLocale english(platform::kLcidEnglishUs);
    platform::QtHost host;
    CSettingsDialog dialog;
    dialog.services.settingsStore = &store;
    dialog.services.locale = &english;
    dialog.loadSettings(false);
    dialog.portText = pty;

    std::vector<std::string> boxes;
    QTimer answering;
    QObject::connect(&answering, &QTimer::timeout, [&] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        boxes.push_back(box->text().toStdString());
        if (QAbstractButton* ok = box->button(QMessageBox::Ok)) ok->click();
      }
    });
    answering.start(20);
    std::string label;
    bool focused = false;
    QTimer::singleShot(300, [&] {
      QWidget* window = host.window(dialog);
      auto* button = qobject_cast<QAbstractButton*>(host.controlWidget(dialog, IdUbloxRate));
      QWidget* day = host.controlWidget(dialog, IdDayMode);
      if (!window || !button || !day) {
        ADD_FAILURE() << "no u-blox button or day mode box";
        dialog.endDialog(platform::IdCancel);
        return;
      }
      window->activateWindow();
      (void)QTest::qWaitForWindowActive(window);
      label = button->text().toStdString();
      day->setFocus(Qt::MouseFocusReason);
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      focused = QApplication::focusWidget() == button;
      QTest::keyClick(button, Qt::Key_Space);  // the set-up and its measurement, then the box
      dialog.endDialog(platform::IdCancel);
    });
    QTimer::singleShot(30000, [&] { dialog.endDialog(platform::IdCancel); });  // never hang
    dialog.doModal();

    EXPECT_EQ(label, "u-blox 10 Hz");
    EXPECT_TRUE(focused);
    EXPECT_EQ(dialog.ubloxResult, c.said);
    EXPECT_EQ(boxes, std::vector<std::string>{c.said});
  }
}

}  // namespace
