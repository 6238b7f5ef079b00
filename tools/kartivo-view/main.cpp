// kartivo-view: the viewer's time table of one or two recordings, in a terminal.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "gearbox/gear_settings_store.h"
#include "kartivo_version.h"
#include "option_argument.h"
#include "platform/settings_store.h"
#include "timing/lap_row.h"
#include "viewer/lap_trace.h"
#include "viewer/viewer_model.h"

namespace {

const char* const usage =
    "Usage: kartivo-view [options] NAME [NAME2]\n"
    "       kartivo-view [options] --delta NAME LAP [NAME2 LAP2]\n"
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
    "  --delta            instead of the table, lap LAP of NAME against lap LAP2 of NAME2 (or,\n"
    "                     without them, against the best lap of NAME), matched by position:\n"
    "                     one row per sample of lap LAP, distance_m ; delta_s, the metres from\n"
    "                     the start line and the other lap's time at that place minus this\n"
    "                     lap's (above 0: this lap is ahead); the last row is the lap-time\n"
    "                     difference\n"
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

// A lap number from 1; 0 when the text is not one.
int lapNumber(const std::string& value) {
  const bool digits = !value.empty() && value.size() <= 9 && value.find_first_not_of("0123456789") == std::string::npos;
  return digits ? std::stoi(value) : 0;
}

// The fastest lap of slot 1 that is not suspect (from 0); -1 when none.
int bestLapIndex(const CViewerModel& viewer) {
  const std::vector<FoundLap>& laps = viewer.detection(1).laps;
  int best = -1;
  for (std::size_t i = 0; i < laps.size(); ++i) {
    if (laps[i].row.lap.suspect || laps[i].row.lap.hundredths < 0) continue;
    if (best < 0 || laps[i].row.lap.hundredths < laps[static_cast<std::size_t>(best)].row.lap.hundredths)
      best = static_cast<int>(i);
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  CViewerModel viewer;
  viewer.frenchUi = false;
  bool gears = false, delta = false;
  int lap = 1;
  std::vector<std::string> names;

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
    } else if (arg == "--delta") {
      delta = true;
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
    } else {
      names.push_back(argv[i]);
    }
  }
  if (names.empty()) return fail("no recording given\n" + std::string(usage));
  int laps[2] = {0, 0};
  if (delta) {
    if (gears) return fail("--delta and --gears do not go together\n" + std::string(usage));
    if (names.size() != 2 && names.size() != 4) return fail("--delta takes NAME LAP [NAME2 LAP2]\n" + std::string(usage));
    for (std::size_t k = 1; k < names.size(); k += 2) {
      laps[k / 2] = lapNumber(names[k]);
      if (laps[k / 2] < 1) return fail("bad lap number: " + names[k] + " (a lap number from 1)");
    }
    names = names.size() == 4 ? std::vector<std::string>{names[0], names[2]} : std::vector<std::string>{names[0]};
  } else if (names.size() > 2) {
    return fail("two recordings at most\n" + std::string(usage));
  }
  names.resize(2);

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
  if (delta) {
    const int index1 = laps[0] - 1;
    const int index2 = laps[1] > 0 ? laps[1] - 1 : bestLapIndex(viewer);
    const int slot2 = viewer.secondSlotHoldsOwnRecording() ? 2 : 1;
    const std::string& name2 = slot2 == 2 ? viewer.recordingName2 : viewer.recordingName1;
    if (!viewer.firstSlot.designatesLap(index1)) {
      std::fprintf(stderr, "kartivo-view: %s has no lap %d\n", viewer.recordingName1.c_str(), laps[0]);
      return 1;
    }
    if (index2 < 0 || !(slot2 == 2 ? viewer.secondSlot : viewer.firstSlot).designatesLap(index2)) {
      std::fprintf(stderr, "kartivo-view: %s has no lap %d\n", name2.c_str(), index2 + 1);
      return 1;
    }
    const LocalPlane plane = viewerPlane(viewer);
    const LapComparison comparison =
        compareLaps(modelLapTrace(viewer, 1, index1, plane), modelLapTrace(viewer, slot2, index2, plane));
    if (comparison.delta.empty()) {
      std::fprintf(stderr, "kartivo-view: the laps cannot be compared (no path)\n");
      return 1;
    }
    for (const DeltaPoint& p : comparison.delta) {
      char row[64];
      std::snprintf(row, sizeof row, "%.2f;%.3f\n", p.metres, p.seconds);
      out += row;
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
    return std::fflush(stdout) != 0 ? 1 : status;
  }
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
