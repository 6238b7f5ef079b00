// kartivo-preview NUMBER [--english] [--png FILE]
// kartivo-preview viewer [--folder DIR] NAME [--view track|time|distance] [--lap1 N] [--lap2 N]
//                 [--cursor P] [--english] [--png FILE]
//
// Opens dialog template NUMBER (101 ...) on the Qt host with its French texts, or its
// English ones with --english. With --png the dialog is rendered into FILE on the
// offscreen platform (no display needed) and the program exits; status 1 when FILE could
// not be written.
//
// "viewer" opens the viewer on the recording NAME.log.txt of DIR (default: the current
// folder), stretched to the screen, in the chosen view (default track) with laps N of the
// recording in slots 1 and 2 (default the first) and the cursor P samples into them; with
// --png the view is rendered into FILE. Status 1 when the recording cannot be read.

#include <QApplication>
#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QPixmap>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/file_replace.h"
#include "kartivo_version.h"
#include "platform/dialog/dialog.h"
#include "platform/qt/qt_host.h"
#include "platform/user_locale.h"
#include "resources/resources.h"
#include "viewer/viewer_dialog.h"

namespace {

const char* const usageText =
    "Usage: kartivo-preview NUMBER [--english] [--png FILE]\n"
    "       kartivo-preview viewer [--folder DIR] NAME [--view track|time|distance] [--lap1 N] "
    "[--lap2 N] [--cursor P] [--colour speed|delta] [--english] [--png FILE]\n";

const char* const helpText =
    "Shows dialog template NUMBER (101 ...) on the Qt host with its French texts, or with its\n"
    "English ones, or renders it to a PNG file (offscreen: no display needed).\n"
    "\"viewer\" shows the viewer screen on the recording NAME.log.txt, stretched to the screen.\n"
    "  --english          the English texts\n"
    "  --png FILE         render into FILE and exit; status 1 when it cannot be written\n"
    "  --folder DIR       folder of the recording (default: the current folder)\n"
    "  --view VIEW        track (default), time (speed over time) or distance (speed over\n"
    "                     distance)\n"
    "  --lap1 N, --lap2 N laps N of the recording in the red and green slots (default 1)\n"
    "  --cursor P         the cursor P samples into the laps (default 0)\n"
    "  --colour C         the track view's lap 1 coloured by its speed or by the time it\n"
    "                     gains and loses on lap 2 (the view menu's colour choices)\n"
    "  --help             this text\n"
    "  --version          the version\n";

int usage() {
  std::fputs(usageText, stderr);
  return 2;
}

// Grabs the window of `dialog` into `png`; true when written.
bool savePicture(platform::QtHost& host, const platform::Dialog& dialog, const std::string& png) {
  QWidget* window = host.window(dialog);
  // Encoded in memory, then written (and checked) as every data file is.
  QByteArray bytes;
  QBuffer buffer(&bytes);
  return window && buffer.open(QIODevice::WriteOnly) && window->grab().toImage().save(&buffer, "PNG") &&
         kartivo::replaceFile(png, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

// The viewer in one view, stretched to the screen.
class PreviewViewer : public CViewerDialog {
 public:
  PreviewViewer(const platform::Services& services, int command, platform::QtHost& host, std::string png)
      : CViewerDialog(services), command_(command), host_(host), png_(std::move(png)) {
    autoFullScreen = 0;
    model.showError = [this](const std::string& caption, const std::string& text) {
      std::fprintf(stderr, "kartivo-preview: %s: %s\n", caption.c_str(), text.c_str());
      failed = true;
    };
  }

  bool failed = false;
  bool saved = false;
  int lap1 = 1, lap2 = 1, cursor = 0;
  int colourCommand = 0;  // a colour command of the view menu, 0 none

  bool onInitDialog() override {
    CViewerDialog::onInitDialog();
    QTimer::singleShot(50, [this] {
      expandToScreen();
      viewCommand(command_);
      if (failed) {
        endDialog(platform::IdCancel);
        return;
      }
      comboSetSelection(resources::viewer::IdLap1, lap1 - 1);
      comboSetSelection(resources::viewer::IdLap2, lap2 - 1);
      applyLapSelection();
      sliderSetPos(resources::viewer::IdCursorSlider, cursor);
      if (colourCommand != 0) onCommand(colourCommand, platform::Notification::Clicked);
      invalidate(true);
      if (png_.empty()) return;
      QTimer::singleShot(100, [this] {
        saved = savePicture(host_, *this, png_);
        endDialog(saved ? platform::IdOk : platform::IdCancel);
      });
    });
    return true;
  }

 private:
  int command_;
  platform::QtHost& host_;
  std::string png_;
};

int emptyPng() {
  std::fputs("kartivo-preview: --png needs a file name\n", stderr);
  return 2;
}

int runViewer(int argc, char** argv) {
  std::string folder, name, png;
  int command = resources::viewer::CmdTrack;
  bool english = false;
  int numbers[3] = {1, 1, 0};  // --lap1, --lap2, --cursor
  int colour = 0;
  for (int i = 2; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--colour") {
      if (++i >= argc) return usage();
      const std::string value = argv[i];
      if (value != "speed" && value != "delta") return usage();
      colour = value == "speed" ? resources::viewer::CmdColourBySpeed : resources::viewer::CmdColourByDelta;
    } else if (arg == "--folder" || arg == "--png" || arg == "--view") {
      if (++i >= argc) return usage();
      const std::string value = argv[i];
      if (arg == "--folder") {
        folder = value;
        if (!folder.empty() && folder.back() != '/') folder += '/';
      } else if (arg == "--png") {
        // An empty name would mean no picture: the window would open and wait.
        if (value.empty()) return emptyPng();
        png = value;
      } else if (value == "track") {
        command = resources::viewer::CmdTrack;
      } else if (value == "time") {
        command = resources::viewer::CmdSpeedTime;
      } else if (value == "distance") {
        command = resources::viewer::CmdSpeedDistance;
      } else {
        return usage();
      }
    } else if (arg == "--lap1" || arg == "--lap2" || arg == "--cursor") {
      if (++i >= argc) return usage();
      char* end = nullptr;
      const long n = std::strtol(argv[i], &end, 10);
      if (end == argv[i] || *end != '\0' || n < (arg == "--cursor" ? 0 : 1) || n > 1000000) return usage();
      numbers[arg == "--lap1" ? 0 : arg == "--lap2" ? 1 : 2] = static_cast<int>(n);
    } else if (arg == "--english") {
      english = true;
    } else if (name.empty() && !arg.empty() && arg[0] != '-') {
      name = arg;
    } else {
      return usage();
    }
  }
  if (name.empty()) return usage();
  if (!png.empty()) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  platform::QtHost host;
  platform::FixedUserLocale locale(english ? platform::kLcidEnglishUs : platform::kLcidFrench);
  platform::Services services;
  services.locale = &locale;
  services.programFolder = folder.empty() ? "./" : folder;
  PreviewViewer viewer(services, command, host, png);
  viewer.model.recordingName1 = name;
  viewer.lap1 = numbers[0];
  viewer.lap2 = numbers[1];
  viewer.cursor = numbers[2];
  viewer.colourCommand = colour;
  viewer.doModal();
  if (viewer.failed) return 1;
  if (!png.empty() && !viewer.saved) {
    std::fprintf(stderr, "kartivo-preview: cannot write %s\n", png.c_str());
    return 1;
  }
  return 0;
}

class PreviewDialog : public platform::Dialog {
 public:
  PreviewDialog(const platform::DialogTemplate* t, bool english, platform::QtHost& host, std::string png)
      : Dialog(t), english_(english), host_(host), png_(std::move(png)) {}

  bool saved = false;

  bool onInitDialog() override {
    if (english_) {
      for (int i = 0; i < controlCount(); ++i) {
        const int id = controlAt(i).id;
        if (id == platform::NoId) continue;
        if (const char* text = resources::englishControlText(resource(), id)) setText(id, text);
      }
      if (const char* caption = resources::englishString(resource())) setCaption(caption);
    }
    if (!png_.empty()) {
      // Once the window is shown and laid out.
      QTimer::singleShot(100, [this] {
        saved = savePicture(host_, *this, png_);
        endDialog(saved ? platform::IdOk : platform::IdCancel);
      });
    }
    return true;
  }

 private:
  bool english_;
  platform::QtHost& host_;
  std::string png_;
};

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      std::fputs(usageText, stdout);
      std::fputs(helpText, stdout);
      return 0;
    }
    if (std::strcmp(argv[i], "--version") == 0) {
      printKartivoVersion("kartivo-preview");
      return 0;
    }
  }
  if (argc > 1 && std::strcmp(argv[1], "viewer") == 0) return runViewer(argc, argv);
  int number = 0;
  bool english = false;
  std::string png;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--english") == 0) {
      english = true;
    } else if (std::strcmp(argv[i], "--png") == 0) {
      if (++i >= argc) return usage();
      png = argv[i];
      if (png.empty()) return emptyPng();
    } else if (number == 0) {
      char* end = nullptr;
      const long n = std::strtol(argv[i], &end, 10);
      if (end == argv[i] || *end != '\0' || n <= 0 || n > 65535) return usage();
      number = static_cast<int>(n);
    } else {
      return usage();
    }
  }
  if (number == 0) return usage();
  const platform::DialogTemplate* t = resources::findDialogTemplate(number);
  if (!t) {
    std::fprintf(stderr, "kartivo-preview: no dialog template %d\n", number);
    return 1;
  }

  // A picture needs no screen: render it offscreen whatever the session offers.
  if (!png.empty()) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  platform::QtHost host;
  PreviewDialog dialog(t, english, host, png);
  dialog.doModal();
  if (!png.empty() && !dialog.saved) {
    std::fprintf(stderr, "kartivo-preview: cannot write %s\n", png.c_str());
    return 1;
  }
  return 0;
}
