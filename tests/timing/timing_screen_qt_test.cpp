// The timing screen on the real Qt host (offscreen platform) and in real time: the
// bundled Genets session is written into a pseudo-terminal standing for the GPS port,
// many fixes per timing step so that the test stays short, and the screen's own message
// boxes are answered through the widgets. Laps must reach the screen's figures and table.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFontMetrics>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMessageBox>
#include <QTableWidget>
#include <QTimer>

#include <algorithm>
#include <filesystem>

#include "gps/fix_queue.h"
#include "track/splits_file.h"
#include <fstream>
#include <iterator>
#include <string>

#include "gpssim/output.h"
#include "platform/clock.h"
#include "platform/qt/qt_host.h"
#include "../platform_dialog/text_fit.h"
#include "platform/settings_store.h"
#include "platform/user_locale.h"
#include "resources/resource_ids.h"
#include "support/files.h"
#include "timing/lap_time.h"
#include "timing/timing_dialog.h"
#include "circuit_layouts.h"
#include "timing_rig.h"

// Fontconfig keeps its caches until the process ends; not ours to free.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace {

using testsupport::readFile;
using namespace resources::timing;

// One application for the whole run.
QApplication& app() {
  static int argc = 1;
  static char name[] = "timing_screen_qt_test";
  static char* argv[] = {name, nullptr};
  static QApplication* application = new QApplication(argc, argv);
  return *application;
}

// The screen on a silent pseudo-terminal, English texts, in a fresh program folder.
struct QuietScreen {
  // The folder's name holds the process id: checkouts testing at once never share it.
  explicit QuietScreen(const std::string& name)
      : folder(testing::TempDir() + name + "-" + std::to_string(::getpid()) + "/") {
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    std::string error;
    opened = gps.open(error);
    EXPECT_TRUE(opened) << error;
    store.open();
    store.writeString("Device1", gps.slavePath());
    store.writeString("Port", "1");
    store.writeString("Fichier", "keys");
    store.writeDword("PleinEcran", 0);
    store.close();
    platform::setUserLocale(&english);
    services.settingsStore = &store;
    services.locale = &english;
    services.programFolder = folder;
  }
  ~QuietScreen() { platform::setUserLocale(nullptr); }

  std::string folder;
  gpssim::CPseudoTerminal gps;
  bool opened = false;
  platform::MemorySettingsStore store;
  platform::FixedUserLocale english{platform::kLcidEnglishUs};
  ScreenServices services;
};

// Types `key` as the keyboard delivers it: to the widget that has the focus.
void typeKey(QWidget* window, char key) {
  QWidget* focused = window->focusWidget();
  QWidget* target = focused ? focused : window;
  const QString text(QLatin1Char{key});
  QKeyEvent press(QEvent::KeyPress, Qt::Key_0 + (key - '0'), Qt::NoModifier, text);
  QApplication::sendEvent(target, &press);
  QKeyEvent release(QEvent::KeyRelease, Qt::Key_0 + (key - '0'), Qt::NoModifier, text);
  QApplication::sendEvent(target, &release);
}

// With a button, the lap table or nothing focused, "7" toggles Stop/Go once, "4" saves
// once (a second save of the empty table would ask to erase the file it just wrote) and
// "8" closes.
TEST(TimingScreenOnQt, KeysActOnceWhateverHasTheFocus) {
  app();
  QuietScreen rig("kartivo-qt-keys");
  ASSERT_TRUE(rig.opened);
  platform::QtHost host;
  CTimingDialog screen(rig.services);
  screen.autoFullScreen = 0;
  std::vector<std::string> boxes;
  QTimer answering;
  QObject::connect(&answering, &QTimer::timeout, [&] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      boxes.push_back(box->text().toStdString());
      QAbstractButton* answer = box->button(QMessageBox::No);
      if (!answer) answer = box->button(QMessageBox::Ok);
      if (answer) answer->click();
    }
  });
  answering.start(20);
  bool scripted = false;
  QTimer::singleShot(0, [&] {
    QWidget* window = host.window(screen);
    ASSERT_NE(window, nullptr);
    auto focusOn = [&](int id) {
      QWidget* w = host.controlWidget(screen, id);
      w->setFocus(Qt::TabFocusReason);
      ASSERT_EQ(window->focusWidget(), w) << id;
    };
    // The run starts stopped: "7" goes (figures), "7" stops (lap table), "7" goes again.
    focusOn(IdLoad);
    typeKey(window, '7');
    EXPECT_FALSE(screen.paused());
    EXPECT_EQ(screen.text(IdStopGo), "Stop !");
    focusOn(IdClose);
    typeKey(window, '7');
    EXPECT_TRUE(screen.paused());
    EXPECT_EQ(screen.text(IdStopGo), "Go !");
    EXPECT_TRUE(host.controlWidget(screen, IdLapList)->isVisible());
    EXPECT_FALSE(host.controlWidget(screen, IdLastLap)->isVisible());
    focusOn(IdLapList);
    typeKey(window, '7');
    EXPECT_FALSE(screen.paused());
    EXPECT_TRUE(host.controlWidget(screen, IdLastLap)->isVisible());
    // Nothing focused: the key goes to the window itself.
    window->focusWidget()->clearFocus();
    typeKey(window, '7');
    EXPECT_TRUE(screen.paused());

    focusOn(IdSave);
    typeKey(window, '4');
    EXPECT_TRUE(boxes.empty());
    EXPECT_TRUE(std::filesystem::exists(rig.folder + "keys.resultat.txt"));
    scripted = true;
    typeKey(window, '8');
  });
  QTimer::singleShot(30000, [&] { screen.endDialog(platform::IdCancel); });  // never hang
  screen.doModal();
  answering.stop();
  EXPECT_TRUE(scripted);
  EXPECT_FALSE(screen.isOpen());
  for (const std::string& box : boxes) ADD_FAILURE() << "unexpected box: " << box;
}

// Load, pressed with Space on the focused button, refuses a results file whose line 1 is
// cut after "X;Y": the box names the file, and no lap comes in.
TEST(TimingScreenOnQt, LoadRefusesALine1CutAfterXY) {
  app();
  QuietScreen rig("kartivo-qt-cut-line1");
  ASSERT_TRUE(rig.opened);
  const std::string path = rig.folder + "keys.resultat.txt";
  std::ofstream(path, std::ios::binary) << "4355000.5;114033.25\r\n3;1'05''3;90;60;1000;a;b\r\n";
  platform::QtHost host;
  CTimingDialog screen(rig.services);
  screen.autoFullScreen = 0;
  std::vector<std::string> boxes;
  QTimer answering;
  QObject::connect(&answering, &QTimer::timeout, [&] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      boxes.push_back(box->text().toStdString());
      QAbstractButton* answer = box->button(QMessageBox::No);
      if (!answer) answer = box->button(QMessageBox::Ok);
      if (answer) answer->click();
    }
  });
  answering.start(20);
  bool pressed = false;
  QTimer::singleShot(0, [&] {
    QWidget* window = host.window(screen);
    auto* load = qobject_cast<QAbstractButton*>(host.controlWidget(screen, IdLoad));
    if (!window || !load) {
      ADD_FAILURE() << "no window or Load";
      screen.endDialog(platform::IdCancel);
      return;
    }
    load->setFocus(Qt::TabFocusReason);
    pressed = window->focusWidget() == load;
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, " ");
    QApplication::sendEvent(load, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, " ");
    QApplication::sendEvent(load, &release);
    screen.endDialog(platform::IdCancel);
  });
  QTimer::singleShot(30000, [&] { screen.endDialog(platform::IdCancel); });  // never hang
  screen.doModal();
  answering.stop();
  EXPECT_TRUE(pressed);
  EXPECT_NE(std::find(boxes.begin(), boxes.end(),
                      path + ": the first line is not the eight numbers of the timing lines"),
            boxes.end())
      << ::testing::PrintToString(boxes);
  EXPECT_TRUE(screen.timing.laps.lapTable().empty());
}

// The timing screen with reloaded laps and the widest figures (OBD speed and engine speed),
// stretched over 800 x 600, 1024 x 768 and 1920 x 1080: every text stays inside its box, the
// lap table's eight columns fit without sideways scrolling and are right-aligned, and the
// figures keep at least their share of the screen's height.
TEST(TimingScreenOnQt, EveryTextFitsAndTheFiguresGrowWithTheScreen) {
  app();
  QuietScreen rig("kartivo-qt-columns");
  ASSERT_TRUE(rig.opened);
  {
    std::ifstream in(KARTIVO_SOURCE_DIR "/samples/genets.resultat.txt", std::ios::binary);
    std::string line;
    std::getline(in, line);
    std::ofstream out(rig.folder + "keys.resultat.txt", std::ios::binary);
    out << line << "\n";
    for (int lap = 12; lap >= 1; --lap)
      out << lap << ";1'0" << lap % 10 << "''4;188;97;1204;14:05:52:30;14:06:43:10\r\n";
  }
  platform::QtHost host;
  CTimingDialog screen(rig.services);
  screen.autoFullScreen = 0;
  QTimer answering;  // the reload question: Yes
  QObject::connect(&answering, &QTimer::timeout, [&] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
      if (QAbstractButton* yes = box->button(QMessageBox::Yes)) yes->click();
  });
  answering.start(20);
  QTimer::singleShot(100, [&] {
    QWidget* window = host.window(screen);
    ASSERT_NE(window, nullptr);
    if (screen.listCount(IdLapList) == 0) screen.timing.loadResults();
    if (!screen.paused()) screen.onStopGo();  // the lap table shows
    QApplication::processEvents();
    if (screen.listCount(IdLapList) <= 2) screen.endDialog(platform::IdCancel);
    ASSERT_GT(screen.listCount(IdLapList), 2);
    screen.setText(IdSpeed, "150,5075");
    double share800 = 0;
    for (QSize size : {QSize(800, 600), QSize(1024, 768), QSize(1920, 1080)}) {
      SCOPED_TRACE(size.width());
      window->resize(size);
      QApplication::processEvents();
      host.flush(screen);
      for (const std::string& overflow : textfit::overflows(host, screen)) ADD_FAILURE() << overflow;
      auto* table = static_cast<QTableWidget*>(host.controlWidget(screen, IdLapList));
      for (int c = 0; c < table->columnCount(); ++c)
        EXPECT_TRUE(table->item(0, c)->textAlignment() & Qt::AlignRight) << c;
      const double share = QFontInfo(host.controlWidget(screen, IdLastLap)->font()).pixelSize() /
                           static_cast<double>(size.height());
      if (size.width() == 800) share800 = share;
      EXPECT_GE(share, share800 * 0.97);
      EXPECT_GT(share, 0.05);
    }
    screen.endDialog(platform::IdCancel);
  });
  QTimer::singleShot(30000, [&] { screen.endDialog(platform::IdCancel); });
  screen.doModal();
}

TEST(TimingScreenOnQt, LapsReachTheScreenFromAPseudoTerminal) {
  // The bundled session up to just after its fourth crossing (14:08:27): the screen reads
  // 255 bytes every 10 ms, so this takes some 20 s.
  std::string session = readFile(KARTIVO_SOURCE_DIR "/samples/genets-session.nmea");
  const std::size_t end = session.find("$GPGGA,140830");
  ASSERT_NE(end, std::string::npos);
  session.resize(end);
  const std::string folder = testing::TempDir() + "kartivo-qt-screen-" + std::to_string(::getpid()) + "/";
  std::filesystem::create_directories(folder);
  std::filesystem::copy_file(KARTIVO_SOURCE_DIR "/samples/genets.resultat.txt", folder + "genets.resultat.txt",
                             std::filesystem::copy_options::overwrite_existing);
  // Two split lines across the path a third and two thirds into the first lap, as the track
  // dialog places them.
  {
    CNmeaParser parser;
    CFixQueue queue(parser);
    queue.feed(reinterpret_cast<const std::uint8_t*>(session.data()), session.size());
    std::vector<std::pair<double, double>> fixes;
    queue.consume([&](const GpsFix& f) { fixes.emplace_back(f.latitude, f.longitude); });
    ASSERT_GT(fixes.size(), 400u);
    std::vector<GeodeticLine> splits(2);
    for (std::size_t k = 0; k < 2; ++k) {
      const std::size_t at = 170 * (k + 1);
      ASSERT_TRUE(splitAcross(fixes[at - 1].first, fixes[at - 1].second, fixes[at].first, fixes[at].second, splits[k]));
    }
    ASSERT_TRUE(writeSplitsFile(folder + "genets.splits.txt", splits));
    ASSERT_TRUE(writeSplitsFile(folder + "lines.splits.txt", splits));
  }
  // For kartivo-laps on the same bytes: the session, the circuit as it was before the run.
  std::filesystem::copy_file(folder + "genets.resultat.txt", folder + "lines.resultat.txt",
                             std::filesystem::copy_options::overwrite_existing);
  {
    std::ofstream(folder + "session.nmea", std::ios::binary) << session;
  }

  gpssim::CPseudoTerminal gps;
  std::string error;
  ASSERT_TRUE(gps.open(error)) << error;
  // The screen reads on this thread: a full terminal queue must not block the writer.
  ::fcntl(gps.masterFd(), F_SETFL, ::fcntl(gps.masterFd(), F_GETFL) | O_NONBLOCK);

  platform::MemorySettingsStore store;
  store.open();
  store.writeString("Device1", gps.slavePath());
  store.writeString("Port", "1");
  store.writeString("Fichier", "genets");
  store.writeDword("PleinEcran", 0);
  store.writeDword("Log", 1);
  store.writeDword("Ajout", 0);
  store.close();
  platform::FixedUserLocale english(platform::kLcidEnglishUs);
  platform::setUserLocale(&english);

  app();
  {
    platform::QtHost host;
    ScreenServices services;
    services.settingsStore = &store;
    services.locale = &english;
    services.programFolder = folder;
    CTimingDialog screen(services);
    screen.autoFullScreen = 0;

    std::vector<std::string> questions, sectorsShown;
    std::size_t written = 0;
    bool closing = false, pausedByKey = false, tableShownByKey = false;
    QTimer driver;
    QObject::connect(&driver, &QTimer::timeout, [&] {
      // Answers: Yes to the reload question, No to saving when the screen closes.
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        questions.push_back(box->text().toStdString());
        // Yes to everything: reload the lines, a new log, and save when the screen closes.
        QAbstractButton* answer = box->button(QMessageBox::Yes);
        if (!answer) answer = box->button(QMessageBox::Ok);
        if (answer) answer->click();
        return;
      }
      if (!screen.isOpen()) return;
      const std::string status = screen.text(IdStatus);
      if (status.rfind("S", 0) == 0 && (sectorsShown.empty() || sectorsShown.back() != status))
        sectorsShown.push_back(status);
      // About 4 s of driving (40 fixes at 10 Hz) per 100 ms step.
      if (written < session.size()) {
        const std::size_t n = std::min<std::size_t>(9000, session.size() - written);
        const ssize_t w = ::write(gps.masterFd(), session.data() + written, n);
        if (w > 0) written += static_cast<std::size_t>(w);
      } else if (!pausedByKey && gps.pending() == 0) {
        // "7", a real key on the focused Close button: Stop shows the lap table.
        QWidget* window = host.window(screen);
        host.controlWidget(screen, IdClose)->setFocus(Qt::TabFocusReason);
        typeKey(window, '7');
        pausedByKey = true;
        tableShownByKey = host.controlWidget(screen, IdLapList)->isVisible();
        typeKey(window, '4');  // Save
      } else if (!closing && pausedByKey) {
        closing = true;
        screen.endDialog(platform::IdCancel);
      }
    });
    driver.start(100);
    QTimer::singleShot(120000, [&] { screen.endDialog(platform::IdCancel); });  // never hang

    screen.doModal();
    driver.stop();

    ASSERT_FALSE(questions.empty());
    EXPECT_EQ(questions.front(), "Do you want to reload previous timing (genets) ?");
    EXPECT_TRUE(closing) << "the session was not read to its end";
    // The run starts at a crossing after the load: the laps from there on are timed, each
    // about 51 s of GPS time whatever the pace of the test.
    ASSERT_GE(screen.listCount(IdLapList), 3);
    for (int row = 0; row < screen.listCount(IdLapList); ++row) {
      const std::string time = screen.listItemText(IdLapList, row, 1);
      const auto hundredths = kartivo::lapTimeHundredths(time);
      ASSERT_TRUE(hundredths) << time;
      EXPECT_NEAR(*hundredths / 100.0, 51.5, 1.5) << time;
    }
    EXPECT_EQ(screen.text(IdLastLap), screen.listItemText(IdLapList, 0, 1));
    // Sectors: the status line showed them as they were timed; the paused table has a
    // column per sector, each lap's adding up to its time; the ideal lap beside the best.
    EXPECT_TRUE(screen.paused());
    EXPECT_TRUE(tableShownByKey);
    ASSERT_GE(sectorsShown.size(), 3u);
    EXPECT_EQ(sectorsShown[0].rfind("S1 ", 0), 0u) << sectorsShown[0];
    // Then each lap's bound, the last lap's also beside its figure: "Last lap +/-0.07".
    ASSERT_EQ(screen.listColumnCount(IdLapList), 12);
    EXPECT_EQ(screen.text(IdLastLapLabel), "Last lap " + screen.listItemText(IdLapList, 0, 11));
    for (int row = 0; row < screen.listCount(IdLapList); ++row) {
      const std::string bound = screen.listItemText(IdLapList, row, 11);
      EXPECT_EQ(bound.rfind("+/-0.", 0), 0u) << bound;
      EXPECT_EQ(bound.size(), 7u) << bound;
      long sum = 0;
      for (int c = 8; c < 11; ++c) {
        const auto sector = kartivo::lapTimeHundredths(screen.listItemText(IdLapList, row, c));
        ASSERT_TRUE(sector) << "row " << row << " column " << c;
        sum += *sector;
      }
      // Tenths each: the sum is within three tenths of the lap time.
      EXPECT_NEAR(sum, *kartivo::lapTimeHundredths(screen.listItemText(IdLapList, row, 1)), 30);
    }
    EXPECT_EQ(screen.text(IdBestLapLabel).rfind("Best lap - ideal ", 0), 0u) << screen.text(IdBestLapLabel);
  }
  platform::setUserLocale(nullptr);
  // The real screen, fed in bursts of 40 fixes, saved ("4") what kartivo-laps saves on these
  // bytes, and logged what it logs.
  const std::string tool = std::string(KARTIVO_BINARY_DIR) + "/tools/kartivo-laps/kartivo-laps --track " + folder +
                           "lines.resultat.txt --results " + folder + "tool.resultat.txt --log " + folder +
                           "tool.log.txt " + folder + "session.nmea >/dev/null";
  ASSERT_EQ(std::system(tool.c_str()), 0);
  EXPECT_EQ(readFile(folder + "genets.log.txt"), readFile(folder + "tool.log.txt"));
  EXPECT_EQ(readFile(folder + "genets.resultat.txt"), readFile(folder + "tool.resultat.txt"));
  EXPECT_FALSE(readFile(folder + "tool.log.txt").empty());
}

// No track chosen: the screen recognises the bundled circuit among decoys 5 km and 50 km
// away from the first fixes read off the port (bursts of 40 fixes), says so in its status
// line and its window title, times the laps. Real keys on the focused Close button: "1"
// opens the settings, closed with Space on their focused OK, and the circuit stays; "7"
// and "4" stop the run and save it into the circuit's own file.
TEST(TimingScreenOnQt, RecognisesItsCircuitThenStopAndSaveByKeys) {
  std::string session = readFile(KARTIVO_SOURCE_DIR "/samples/genets-session.nmea");
  const std::size_t end = session.find("$GPGGA,140740");
  ASSERT_NE(end, std::string::npos);
  session.resize(end);
  const std::string folder = testing::TempDir() + "kartivo-qt-recognised-" + std::to_string(::getpid()) + "/";
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  timingtest::writeFile(folder + "genets.resultat.txt", timingtest::genetsTrack());
  ASSERT_TRUE(timingtest::writeLayout(folder, "decoy-5km", 5000));
  ASSERT_TRUE(timingtest::writeLayout(folder, "decoy-50km", 50000));

  gpssim::CPseudoTerminal gps;
  std::string error;
  ASSERT_TRUE(gps.open(error)) << error;
  ::fcntl(gps.masterFd(), F_SETFL, ::fcntl(gps.masterFd(), F_GETFL) | O_NONBLOCK);
  platform::MemorySettingsStore store;
  store.open();
  store.writeString("Device1", gps.slavePath());
  store.writeString("Port", "1");
  store.writeDword("PleinEcran", 0);
  store.close();
  platform::FixedUserLocale english(platform::kLcidEnglishUs);
  platform::setUserLocale(&english);

  app();
  {
    platform::QtHost host;
    ScreenServices services;
    services.settingsStore = &store;
    services.locale = &english;
    services.programFolder = folder;
    CTimingDialog screen(services);
    screen.autoFullScreen = 0;

    std::vector<std::string> boxes, statuses;
    std::string titleBefore, titleAfter, trackAfterSettings;
    std::size_t written = 0;
    bool keysTyped = false, tableShown = false, settingsClosedByKey = false;
    // While "1" runs: No to saving the laps first, then Space on the settings' OK button,
    // given the focus.
    std::vector<std::string> settingsQuestions;
    QTimer settingsAnswer;
    QObject::connect(&settingsAnswer, &QTimer::timeout, [&] {
      if (!keysTyped && written >= session.size()) {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
          settingsQuestions.push_back(box->text().toStdString());
          if (QAbstractButton* no = box->button(QMessageBox::No)) no->click();
          return;
        }
      }
      CSettingsDialog& settings = screen.session.settingsDialog;
      if (!settings.isOpen() || QApplication::activeModalWidget() != host.window(settings)) return;
      QWidget* ok = host.controlWidget(settings, resources::IdOk);
      ok->setFocus(Qt::TabFocusReason);
      if (QApplication::focusWidget() != ok) return;
      QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, " ");
      QApplication::sendEvent(ok, &press);
      QKeyEvent release(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, " ");
      QApplication::sendEvent(ok, &release);
      settingsClosedByKey = true;
    });
    settingsAnswer.start(50);
    QTimer driver;
    QObject::connect(&driver, &QTimer::timeout, [&] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        boxes.push_back(box->text().toStdString());
        QAbstractButton* answer = box->button(QMessageBox::No);
        if (!answer) answer = box->button(QMessageBox::Ok);
        if (answer) answer->click();
        return;
      }
      if (!screen.isOpen()) return;
      QWidget* window = host.window(screen);
      if (written == 0) titleBefore = window->windowTitle().toStdString();
      const std::string status = screen.text(IdStatus);
      if (statuses.empty() || statuses.back() != status) statuses.push_back(status);
      if (written < session.size()) {
        const std::size_t n = std::min<std::size_t>(9000, session.size() - written);
        const ssize_t w = ::write(gps.masterFd(), session.data() + written, n);
        if (w > 0) written += static_cast<std::size_t>(w);
      } else if (!keysTyped && gps.pending() == 0) {
        QWidget* close = host.controlWidget(screen, IdClose);
        close->setFocus(Qt::TabFocusReason);
        EXPECT_EQ(window->focusWidget(), close);
        typeKey(window, '1');  // returns once the settings are closed
        trackAfterSettings = screen.timing.settings.trackName;
        close->setFocus(Qt::TabFocusReason);
        typeKey(window, '7');
        tableShown = host.controlWidget(screen, IdLapList)->isVisible();
        typeKey(window, '4');
        keysTyped = true;
      } else if (keysTyped) {
        titleAfter = window->windowTitle().toStdString();
        screen.endDialog(platform::IdCancel);
      }
    });
    driver.start(100);
    QTimer::singleShot(120000, [&] { screen.endDialog(platform::IdCancel); });  // never hang
    screen.doModal();
    driver.stop();
    settingsAnswer.stop();

    EXPECT_TRUE(keysTyped) << "the session was not read to its end";
    EXPECT_TRUE(settingsClosedByKey);
    EXPECT_EQ(settingsQuestions, std::vector<std::string>{"Do you want to save last timing ?"});
    EXPECT_EQ(trackAfterSettings, "genets");
    EXPECT_EQ(titleBefore, "Kartivo - track");
    EXPECT_EQ(titleAfter, "Kartivo - genets");
    EXPECT_NE(std::find(statuses.begin(), statuses.end(), "Circuit recognised: genets"), statuses.end())
        << ::testing::PrintToString(statuses);
    EXPECT_TRUE(tableShown);
    ASSERT_GE(screen.listCount(IdLapList), 2);
    for (const std::string& box : boxes) ADD_FAILURE() << "unexpected box: " << box;
  }
  platform::setUserLocale(nullptr);
  const auto lines = timingtest::crlfLines(readFile(folder + "genets.resultat.txt"));
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[0], timingtest::crlfLines(timingtest::genetsTrack())[0]);
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const auto hundredths = kartivo::lapTimeHundredths(timingtest::split(lines[i])[1]);
    ASSERT_TRUE(hundredths) << lines[i];
    EXPECT_NEAR(*hundredths / 100.0, 51.5, 1.5) << lines[i];
  }
}

}  // namespace
