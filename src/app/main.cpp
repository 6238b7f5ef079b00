// kartivo: the lap timer. Reads PleinEcran and ModePerf from the settings and runs the
// chosen screen modally; the program ends when that screen closes.
#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/lap_timer_app.h"
#include "platform/command_line.h"
#include "platform/qt/qt_host.h"
#include "platform/qt/qt_sound.h"

namespace {

const char* const usage =
    "Usage: kartivo [--config-dir DIR] [--program-folder DIR]\n"
    "The GPS lap timer: reads NMEA from the GPS receiver's serial port and shows last, best\n"
    "and running lap time and speed; Stop shows the lap table. With the setting ModePerf = 1\n"
    "(Set., \"Performances mode\", then start again) the performance screen runs instead:\n"
    "0-100 km/h, 0-200 km/h, 400 m, 1000 m and times between speed levels, timed from Go\n"
    "and the beep (go.wav in the program folder).\n"
    "  --config-dir DIR      folder of settings.txt (else $KARTIVO_CONFIG_DIR,\n"
    "                        $XDG_CONFIG_HOME/kartivo, ~/.config/kartivo)\n"
    "  --program-folder DIR  folder of the data files: circuits and results\n"
    "                        (NAME.resultat.txt), trajectory logs (NAME.log.txt),\n"
    "                        performance runs (NAME.0-100kmh.txt ... NAME.rel.txt), go.wav;\n"
    "                        else the folder of the program file\n"
    "  --help                this text\n";

bool hasDisplay() {
  const char* platformName = std::getenv("QT_QPA_PLATFORM");
  if (platformName && *platformName) return true;
  const char* x = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (x && *x) || (wayland && *wayland);
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      std::fputs(usage, stdout);
      return 0;
    }
  }
  std::string error;
  const std::vector<std::string> rest = platform::takePlatformOptions(argc, argv, &error);
  if (!error.empty()) {
    std::fprintf(stderr, "kartivo: %s\n%s", error.c_str(), usage);
    return 2;
  }
  if (rest.size() > 1) {
    std::fprintf(stderr, "kartivo: unknown argument %s\n%s", rest[1].c_str(), usage);
    return 2;
  }
  if (!hasDisplay()) {
    std::fputs(
        "kartivo: no display (DISPLAY and WAYLAND_DISPLAY are not set). Run it in a desktop\n"
        "session, or in a virtual one: xvfb-run -a -s \"-screen 0 1024x768x24\" kartivo\n",
        stderr);
    return 1;
  }

  QApplication application(argc, argv);
  QApplication::setApplicationName("Kartivo");
  platform::QtHost host;
  platform::QtSoundPlayer sound;

  CLapTimerApp lapTimer;
  lapTimer.InitInstance();
  return 0;
}
