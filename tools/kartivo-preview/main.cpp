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
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "common/file_replace.h"
#include "kartivo_version.h"
#include "option_table.h"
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

const char* const helpIntro =
    "Shows dialog template NUMBER (101 ...) on the Qt host with its French texts, or with its\n"
    "English ones, or renders it to a PNG file (offscreen: no display needed).\n"
    "\"viewer\" shows the viewer screen on the recording NAME.log.txt, stretched to the screen.\n";
const char* const helpEnd =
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

// What the command line asks for, in both forms.
struct PreviewCommand {
  bool english = false;
  std::string png;
  int number = 0;  // the dialog template
  std::string folder, name;
  int command = resources::viewer::CmdTrack;
  int lap1 = 1, lap2 = 1, cursor = 0;
  int colour = 0;  // a colour command of the view menu, 0 none
};

// The options of both forms: the dialog's are the first two.
constexpr std::size_t DialogOptions = 2;

std::vector<tools::Option> optionTable(PreviewCommand& c) {
  using tools::OptionKind;
  using tools::OptionValue;
  const auto number = [](int& to) -> tools::OptionAction {
    return [&to](const OptionValue& v, std::string&) {
      to = static_cast<int>(v.whole);
      return true;
    };
  };
  return {
      {.name = "--english", .help = "  --english          the English texts\n", .apply = tools::setFlag(c.english)},
      {.name = "--png",
       .kind = OptionKind::Text,
       .help = "  --png FILE         render into FILE and exit; status 1 when it cannot be written\n",
       .apply =
           [&c](const OptionValue& v, std::string& error) {
             // An empty name would mean no picture: the window would open and wait.
             if (v.text.empty()) error = "--png needs a file name";
             c.png = v.text;
             return !v.text.empty();
           }},
      {.name = "--folder",
       .kind = OptionKind::Text,
       .help = "  --folder DIR       folder of the recording (default: the current folder)\n",
       .apply =
           [&c](const OptionValue& v, std::string&) {
             c.folder = v.text;
             if (!c.folder.empty() && c.folder.back() != '/') c.folder += '/';
             return true;
           }},
      {.name = "--view",
       .kind = OptionKind::Text,
       .help = "  --view VIEW        track (default), time (speed over time) or distance (speed over\n"
               "                     distance)\n",
       .apply =
           [&c](const OptionValue& v, std::string&) {
             namespace ids = resources::viewer;
             const int command = v.text == "track"      ? ids::CmdTrack
                                 : v.text == "time"     ? ids::CmdSpeedTime
                                 : v.text == "distance" ? ids::CmdSpeedDistance
                                                        : 0;
             if (command != 0) c.command = command;
             return command != 0;
           }},
      {.name = "--lap1",
       .kind = OptionKind::Whole,
       .min = 1,
       .max = 1000000,
       .help = "  --lap1 N, --lap2 N laps N of the recording in the red and green slots (default 1)\n",
       .apply = number(c.lap1)},
      {.name = "--lap2", .kind = OptionKind::Whole, .min = 1, .max = 1000000, .apply = number(c.lap2)},
      {.name = "--cursor",
       .kind = OptionKind::Whole,
       .min = 0,
       .max = 1000000,
       .help = "  --cursor P         the cursor P samples into the laps (default 0)\n",
       .apply = number(c.cursor)},
      {.name = "--colour",
       .kind = OptionKind::Text,
       .help = "  --colour C         the track view's lap 1 coloured by its speed or by the time it\n"
               "                     gains and loses on lap 2 (the view menu's colour choices)\n",
       .apply =
           [&c](const OptionValue& v, std::string&) {
             if (v.text != "speed" && v.text != "delta") return false;
             c.colour = v.text == "speed" ? resources::viewer::CmdColourBySpeed : resources::viewer::CmdColourByDelta;
             return true;
           }},
  };
}

bool strtolNumber(const std::string& text, long long& value) {
  char* end = nullptr;
  const long n = std::strtol(text.c_str(), &end, 10);
  if (end == text.c_str() || *end != '\0') return false;
  value = n;
  return true;
}

// Every wrong argument gets the usage text, but an empty --png name its own message.
tools::CommandLineRules previewRules(std::function<bool(const char*)> operand) {
  tools::CommandLineRules rules;
  rules.readWhole = strtolNumber;
  rules.unknown = [](const std::string&) { return std::string(); };
  rules.missingValue = rules.unknown;
  rules.operand = [operand](const char* argument, std::string&) { return operand(argument); };
  return rules;
}

int commandLineError(const tools::ParsedCommandLine& parsed) {
  if (parsed.message.empty()) return usage();
  std::fprintf(stderr, "kartivo-preview: %s\n", parsed.message.c_str());
  return 2;
}

int runViewer(int argc, char** argv) {
  PreviewCommand c;
  const std::vector<tools::Option> table = optionTable(c);
  // The recording: one name, not starting with '-'.
  const tools::ParsedCommandLine parsed =
      tools::parseCommandLine(argc - 1, argv + 1, table, previewRules([&c](const char* argument) {
                                if (!c.name.empty() || argument[0] == '\0' || argument[0] == '-') return false;
                                c.name = argument;
                                return true;
                              }));
  if (parsed.outcome == tools::ParsedCommandLine::Error) return commandLineError(parsed);
  const std::string& name = c.name;
  const std::string& folder = c.folder;
  const std::string& png = c.png;
  if (name.empty()) return usage();
  if (!png.empty()) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  platform::QtHost host;
  platform::FixedUserLocale locale(c.english ? platform::kLcidEnglishUs : platform::kLcidFrench);
  platform::Services services;
  services.locale = &locale;
  services.programFolder = folder.empty() ? "./" : folder;
  PreviewViewer viewer(services, c.command, host, png);
  viewer.model.recordingName1 = name;
  viewer.lap1 = c.lap1;
  viewer.lap2 = c.lap2;
  viewer.cursor = c.cursor;
  viewer.colourCommand = c.colour;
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
  // --help and --version wherever they stand, in either form.
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      PreviewCommand ignored;
      const std::string help = helpIntro + tools::optionsHelp(optionTable(ignored)) + helpEnd;
      std::fputs(usageText, stdout);
      std::fputs(help.c_str(), stdout);
      return 0;
    }
    if (std::strcmp(argv[i], "--version") == 0) {
      printKartivoVersion("kartivo-preview");
      return 0;
    }
  }
  if (argc > 1 && std::strcmp(argv[1], "viewer") == 0) return runViewer(argc, argv);
  PreviewCommand c;
  const std::vector<tools::Option> table = optionTable(c);
  const tools::ParsedCommandLine parsed = tools::parseCommandLine(
      argc, argv, std::span(table).first(DialogOptions), previewRules([&c](const char* argument) {
        long long n = 0;
        if (c.number != 0 || !strtolNumber(argument, n) || n <= 0 || n > 65535) return false;
        c.number = static_cast<int>(n);
        return true;
      }));
  if (parsed.outcome == tools::ParsedCommandLine::Error) return commandLineError(parsed);
  const int number = c.number;
  const bool english = c.english;
  const std::string& png = c.png;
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
