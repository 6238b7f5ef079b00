// kartivo-view: the viewer's time table of one or two recordings, in a terminal.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "gearbox/gear_settings_store.h"
#include "kartivo_version.h"
#include "option_argument.h"
#include "platform/settings_store.h"
#include "timing/lap_row.h"
#include "viewer/viewer_model.h"

namespace {

const char* const usage =
    "Usage: kartivo-view [options] NAME [NAME2]\n"
    "Reads the trajectory log NAME.log.txt of the data folder (and NAME2.log.txt) as the\n"
    "viewer does, finds the laps the timing screen timed, and prints the time table as the\n"
    "viewer shows it, top row first (NAME2's rows above NAME's, each from its last lap):\n"
    "lap-recording ; time ; delta ; max km/h ; average km/h ; distance m ; start hh:mm:ss:cc ;\n"
    "finish hh:mm:ss:cc, joined by ';'. A log without line records is timed on the lines of\n"
    "NAME.resultat.txt. Another logger's VBO file NAME.vbo is read when NAME.log.txt is\n"
    "absent, and timed on its [laptiming] lines when there is no NAME.resultat.txt.\n"
    "\n"
    "Options:\n"
    "  --folder DIR       the data folder (default: the current folder)\n"
    "  --french           messages in French\n"
    "  --gears            after the table and an empty line, the engaged gear at each sample\n"
    "                     of the chosen lap of each recording: lap-recording ; sample ;\n"
    "                     hh:mm:ss:cc ; road km/h ; rpm ; gear (0: no gear). The gear speeds\n"
    "                     are the settings Vitesse1 to Vitesse6\n"
    "  --lap N            the lap of --gears, from 1 (default 1)\n"
    "  --config-dir DIR   the folder of settings.txt (default: the program's)\n"
    "  --help             this text\n"
    "  --version          the version\n"
    "Exit status: 0 done, 1 a file could not be read or no gear could be shown, 2 bad options.\n";

int fail(const std::string& message) {
  std::fprintf(stderr, "kartivo-view: %s\n", message.c_str());
  return 2;
}

// The engaged gear at each sample of a lap; false when the slot has no such lap.
bool gearLines(const RecordingSlot& slot, const std::string& name, int lap, std::string& out) {
  if (!slot.designatesLap(lap - 1)) return false;
  const std::size_t index = static_cast<std::size_t>(lap - 1);
  const int road = slot.hasSeries(VehicleSpeedSeries) ? VehicleSpeedSeries : GpsSpeedSeries;
  const TextColumn& speed = slot.seriesText[static_cast<std::size_t>(road)];
  const TextColumn& rpm = slot.seriesText[EngineSpeedSeries];
  const TextColumn& gear = slot.seriesText[EngagedGearSeries];
  const auto at = [](const TextColumn& c, std::size_t i) { return i < c.size() ? std::string(c[i]) : std::string(); };
  for (std::size_t s = slot.lapFirstSample[index]; s <= slot.lapLastSample[index]; ++s) {
    out += std::to_string(lap) + "-" + name + ";" + std::to_string(s) + ";" +
           formatClockTime(splitTimeOfDay(slot.sampleTime[s])) + ";" + at(speed, s) + ";" + at(rpm, s) + ";" +
           at(gear, s) + "\n";
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  CViewerModel viewer;
  viewer.frenchUi = false;
  bool gears = false;
  int lap = 1;
  std::string names[2];
  int nameCount = 0;

  for (int i = 1; i < argc; ++i) {
    tools::OptionArgument option = tools::splitOption(argv[i]);
    const std::string& arg = option.name;
    std::string& value = option.value;
    const bool hasValue = option.hasValue;
    const bool takesValue = arg == "--folder" || arg == "--lap" || arg == "--config-dir";
    if (!takesValue && hasValue) return fail("option " + arg + " takes no value\n" + usage);
    if (takesValue && !hasValue) {
      if (i + 1 >= argc) return fail("option " + arg + " needs a value\n" + usage);
      value = argv[++i];
    }
    if (takesValue && value.empty()) return fail("option " + arg + " needs a value\n" + usage);

    if (arg == "--help" || arg == "-h") {
      std::fputs(usage, stdout);
      return 0;
    } else if (arg == "--version") {
      printKartivoVersion("kartivo-view");
      return 0;
    } else if (arg == "--french") {
      viewer.frenchUi = true;
    } else if (arg == "--gears") {
      gears = true;
    } else if (arg == "--folder") {
      viewer.folder = value.back() == '/' ? value : value + "/";
    } else if (arg == "--config-dir") {
      platform::setConfigFolderOption(value);
    } else if (arg == "--lap") {
      const bool digits = value.size() <= 9 && value.find_first_not_of("0123456789") == std::string::npos;
      lap = digits ? std::stoi(value) : 0;
      if (lap < 1) return fail("bad value for --lap: " + value + " (a lap number from 1)");
    } else if (arg.size() > 1 && arg[0] == '-') {
      return fail("unknown option " + arg + "\n" + usage);
    } else if (nameCount == 2) {
      return fail("two recordings at most\n" + std::string(usage));
    } else {
      names[nameCount++] = argv[i];
    }
  }
  if (nameCount == 0) return fail("no recording given\n" + std::string(usage));

  int status = 0;
  viewer.showError = [&](const std::string& caption, const std::string& text) {
    std::fprintf(stderr, "kartivo-view: %s: %s\n", caption.c_str(), text.c_str());
    status = 1;
  };
  viewer.loadGearSettings = [](gearbox::GearSettings& s) { gearbox::loadGearSettings(platform::settingsStore(), s); };
  viewer.recordingName1 = names[0];
  viewer.recordingName2 = names[1];
  viewer.reload();

  std::string out;
  for (const TimeTableRow& row : viewer.timeTable) out += rowText(row) + "\n";
  if (gears && viewer.recomputeGears()) {
    out += "\n";
    const bool second = viewer.secondSlotHoldsOwnRecording();
    for (int slot = 1; slot <= (second ? 2 : 1); ++slot) {
      const std::string& name = slot == 1 ? viewer.recordingName1 : viewer.recordingName2;
      const RecordingSlot& data = slot == 1 ? viewer.firstSlot : viewer.secondSlot;
      if (!gearLines(data, name, lap, out)) {
        std::fprintf(stderr, "kartivo-view: %s has no lap %d\n", name.c_str(), lap);
        status = 1;
      }
    }
  } else if (gears) {
    status = 1;
  }
  std::fwrite(out.data(), 1, out.size(), stdout);
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::fprintf(stderr, "kartivo-view: cannot write the table: %s\n", std::strerror(errno));
    status = 1;
  }
  return status;
}
