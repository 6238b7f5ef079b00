// kartivo: the lap timer. Reads PleinEcran and ModePerf from the settings and runs the
// chosen screen modally; the program ends when that screen closes.
#include <QApplication>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/lap_timer_app.h"
#include "kartivo_version.h"
#include "performance/go_sound.h"
#include "platform/command_line.h"
#include "platform/program_folder.h"
#include "platform/qt/qt_host.h"
#include "platform/qt/qt_sound.h"
#include "platform/settings_store.h"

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
    "                        else the folder of the program file, or for an installed\n"
    "                        program (in /usr/bin) $XDG_DATA_HOME/kartivo,\n"
    "                        ~/.local/share/kartivo\n"
    "  --help                this text\n"
    "  --version             the version\n";

std::string environmentText(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// What the window system was asked for, as "NAME=value" pairs of the variables that are set.
std::string displayAsked() {
  std::string asked;
  for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
    if (environmentText(name).empty()) continue;
    if (!asked.empty()) asked += ", ";
    asked += std::string(name) + "=" + environmentText(name);
  }
  return asked;
}

// In place while the application object is made: a fatal message then means that the
// window system could not be reached (no server on DISPLAY, a refused connection, a
// missing platform plugin). Qt would abort; this says so and ends with status 1. Qt's own
// warnings before it (such as "could not connect to display") still go to standard error.
QtMessageHandler qtHandler = nullptr;

void startupMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (type != QtFatalMsg) {
    if (qtHandler) qtHandler(type, context, text);
    return;
  }
  std::fprintf(stderr,
               "kartivo: cannot open the display (%s): the window system did not accept the connection.\n"
               "Run it in a desktop session, or in a virtual one: xvfb-run -a -s \"-screen 0 1024x768x24\" kartivo\n",
               displayAsked().c_str());
  std::fflush(stderr);
  std::_Exit(1);
}

bool hasDisplay() {
  const char* platformName = std::getenv("QT_QPA_PLATFORM");
  if (platformName && *platformName) return true;
  const char* x = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (x && *x) || (wayland && *wayland);
}

// The first part of `folder` that exists and is no folder; empty when there is none.
std::string fileInPath(const std::string& folder) {
  for (std::size_t at = folder.find('/', 1);; at = folder.find('/', at + 1)) {
    const std::string part = folder.substr(0, at);
    struct stat st {};
    if (::stat(part.c_str(), &st) != 0) return "";
    if (!S_ISDIR(st.st_mode)) return part;
    if (at == std::string::npos) return "";
  }
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      std::fputs(usage, stdout);
      return 0;
    }
    if (std::strcmp(argv[i], "--version") == 0) {
      printKartivoVersion("kartivo");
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
  // A file where the settings folder should be: nothing would be read or kept, silently.
  if (const std::string file = fileInPath(platform::configFolder()); !file.empty())
    std::fprintf(stderr, "kartivo: the settings folder %s cannot be used (%s is a file): the settings will be neither read nor kept\n",
                 platform::configFolder().c_str(), file.c_str());
  if (!hasDisplay()) {
    std::fputs(
        "kartivo: no display (DISPLAY and WAYLAND_DISPLAY are not set). Run it in a desktop\n"
        "session, or in a virtual one: xvfb-run -a -s \"-screen 0 1024x768x24\" kartivo\n",
        stderr);
    return 1;
  }

  // An installed program keeps its data in the user's data folder, made at the first start
  // with the default beep.
  if (platform::usesUserDataFolder()) {
    const std::string folder = platform::programFolder();
    if (platform::createFolders(folder))
      installDefaultGoSound(folder);
    else
      std::fprintf(stderr, "kartivo: cannot create the data folder %s: %s\n", folder.c_str(),
                   folder.empty() ? "no home folder" : std::strerror(errno));
  }

  qtHandler = qInstallMessageHandler(startupMessage);
  QApplication application(argc, argv);
  qInstallMessageHandler(qtHandler);
  QApplication::setApplicationName("Kartivo");
  // The menu entry kartivo.desktop, whose icon the desktop then shows for the window.
  QGuiApplication::setDesktopFileName("kartivo");
  platform::QtHost host;
  platform::QtSoundPlayer sound;

  CLapTimerApp lapTimer;
  lapTimer.InitInstance();
  return 0;
}
