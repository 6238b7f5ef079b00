// The timing screen on the real Qt host (offscreen platform) and in real time: the
// bundled Genets session is written into a pseudo-terminal standing for the GPS port,
// many fixes per timing step so that the test stays short, and the screen's own message
// boxes are answered through the widgets. Laps must reach the screen's figures and table.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "gpssim/output.h"
#include "platform/clock.h"
#include "platform/qt/qt_host.h"
#include "platform/settings_store.h"
#include "platform/user_locale.h"
#include "resources/resource_ids.h"
#include "timing/lap_time.h"
#include "timing/timing_dialog.h"

// Fontconfig keeps its caches until the process ends; not ours to free.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace {

using namespace resources::timing;

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(TimingScreenOnQt, LapsReachTheScreenFromAPseudoTerminal) {
  // The bundled session up to just after its fourth crossing (14:08:27): the screen reads
  // 255 bytes every 10 ms, so this takes some 20 s.
  std::string session = readFile(KARTIVO_SOURCE_DIR "/samples/genets-session.nmea");
  const std::size_t end = session.find("$GPGGA,140830");
  ASSERT_NE(end, std::string::npos);
  session.resize(end);
  const std::string folder = testing::TempDir() + "kartivo-qt-screen/";
  std::filesystem::create_directories(folder);
  std::filesystem::copy_file(KARTIVO_SOURCE_DIR "/samples/genets.resultat.txt", folder + "genets.resultat.txt",
                             std::filesystem::copy_options::overwrite_existing);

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
  store.close();
  platform::FixedUserLocale english(platform::kLcidEnglishUs);
  platform::setUserLocale(&english);

  int argc = 1;
  char name[] = "timing_screen_qt_test";
  char* argv[] = {name, nullptr};
  QApplication application(argc, argv);
  {
    platform::QtHost host;
    ScreenServices services;
    services.settingsStore = &store;
    services.locale = &english;
    services.programFolder = folder;
    CTimingDialog screen(services);
    screen.autoFullScreen = 0;

    std::vector<std::string> questions;
    std::size_t written = 0;
    bool closing = false;
    QTimer driver;
    QObject::connect(&driver, &QTimer::timeout, [&] {
      // Answers: Yes to the reload question, No to saving when the screen closes.
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        questions.push_back(box->text().toStdString());
        QAbstractButton* answer = box->button(closing ? QMessageBox::No : QMessageBox::Yes);
        if (!answer) answer = box->button(QMessageBox::Ok);
        if (answer) answer->click();
        return;
      }
      if (!screen.isOpen()) return;
      // About 4 s of driving (40 fixes at 10 Hz) per 100 ms step.
      if (written < session.size()) {
        const std::size_t n = std::min<std::size_t>(9000, session.size() - written);
        const ssize_t w = ::write(gps.masterFd(), session.data() + written, n);
        if (w > 0) written += static_cast<std::size_t>(w);
      } else if (!closing && gps.pending() == 0) {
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
  }
  platform::setUserLocale(nullptr);
}

}  // namespace
