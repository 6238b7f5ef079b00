// kartivo-view: the viewer's time table of one or two recordings, in a terminal.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "gearbox/gear_settings_store.h"
#include "option_table.h"
#include "platform/settings_store.h"
#include "timing/lap_row.h"
#include "viewer/lap_trace.h"
#include "viewer/viewer_model.h"

namespace {

const char* const usageIntro =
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
    "Options:\n";
const char* const usageEnd =
    "  --help             this text\n"
    "  --version          the version\n"
    "Exit status: 0 done, 1 a file could not be read or no gear could be shown, 2 bad options.\n";

int fail(const std::string& message) {
  std::fprintf(stderr, "kartivo-view: %s\n", message.c_str());
  return 2;
}

// The engaged gear at each sample of a lap; false when the slot has no such lap.
bool gearLines(const RecordingSlot& slot, const std::string& name, int lap, std::string& out) {
  // Laps count from 1 on the command line and from 0 in the slot. The check comes before any
  // indexing, so a missing lap leaves `out` untouched.
  if (!slot.designatesLap(lap - 1)) return false;
  const std::size_t index = static_cast<std::size_t>(lap - 1);
  // The road speed comes from the vehicle's own series when the recording has one, else from the
  // GPS.
  const int road = slot.hasSeries(VehicleSpeedSeries) ? VehicleSpeedSeries : GpsSpeedSeries;
  const TextColumn& speed = slot.seriesText[static_cast<std::size_t>(road)];
  const TextColumn& rpm = slot.seriesText[EngineSpeedSeries];
  const TextColumn& gear = slot.seriesText[EngagedGearSeries];
  // A column may be shorter than the list of samples. A missing cell becomes an empty field, which
  // keeps six fields in the row.
  const auto at = [](const TextColumn& c, std::size_t i) { return i < c.size() ? std::string(c[i]) : std::string(); };
  // The last sample belongs to the lap, hence <=. The sample number printed is the index in the
  // whole recording, from 0, not within the lap.
  for (std::size_t s = slot.lapFirstSample[index]; s <= slot.lapLastSample[index]; ++s) {
    out += std::to_string(lap) + "-" + name + ";" + std::to_string(s) + ";" +
           formatClockTime(splitTimeOfDay(slot.sampleTime[s])) + ";" + at(speed, s) + ";" + at(rpm, s) + ";" +
           at(gear, s) + "\n";
  }
  return true;
}

// A lap number from 1; 0 when the text is not one.
int lapNumber(const std::string& value) {
  // At most nine digits, so stoi can't overflow: 999999999 still fits a 32-bit int. Signs and
  // spaces are refused, "007" gives 7, and "0" gives the same 0 as a bad text.
  const bool digits = !value.empty() && value.size() <= 9 && value.find_first_not_of("0123456789") == std::string::npos;
  return digits ? std::stoi(value) : 0;
}

// The fastest lap of slot 1 that is not suspect (from 0); -1 when none.
int bestLapIndex(const CViewerModel& viewer) {
  // Laps marked suspect or with a negative time are passed over. The strict comparison keeps the
  // earlier of two equal laps: times of 6012, 5987 and 5987 hundredths give index 1.
  const std::vector<FoundLap>& laps = viewer.detection(1).laps;
  int best = -1;
  for (std::size_t i = 0; i < laps.size(); ++i) {
    if (laps[i].row.lap.suspect || laps[i].row.lap.hundredths < 0) continue;
    if (best < 0 || laps[i].row.lap.hundredths < laps[static_cast<std::size_t>(best)].row.lap.hundredths)
      best = static_cast<int>(i);
  }
  return best;
}

// Holds the viewer model itself, so that --folder and --french set its fields directly during
// parsing. The option table refers into this object, which must therefore outlive it.
struct CommandLine {
  CViewerModel viewer;
  bool gears = false, delta = false;
  int lap = 1;
  std::vector<std::string> names;
};

std::vector<tools::Option> optionTable(CommandLine& c) {
  using tools::OptionKind;
  using tools::OptionValue;
  return {
      {.name = "--folder",
       .kind = OptionKind::Text,
       .help = "  --folder DIR       the data folder (default: the current folder)\n",
       .apply = tools::keepFolder(c.viewer.folder)},
      {.name = "--french",
       .help = "  --french           messages in French\n",
       .apply = tools::setFlag(c.viewer.frenchUi)},
      {.name = "--gears",
       .help = "  --gears            after the table and an empty line, the engaged gear at each sample\n"
               "                     of the chosen lap of each recording: lap-recording ; sample ;\n"
               "                     hh:mm:ss:cc ; road km/h ; rpm ; gear (0: no gear). The gear speeds\n"
               "                     are the settings Vitesse1 to Vitesse6\n",
       .apply = tools::setFlag(c.gears)},
      {.name = "--lap",
       .kind = OptionKind::Text,
       .help = "  --lap N            the lap of --gears, from 1 (default 1)\n",
       .apply =
           [&c](const OptionValue& v, std::string& error) {
             // lapNumber gives 0 for a text that is no lap number, so one test refuses both "0"
             // and "abc".
             c.lap = lapNumber(v.text);
             if (c.lap < 1) error = "bad value for --lap: " + v.text + " (a lap number from 1)";
             return c.lap >= 1;
           }},
      {.name = "--delta",
       .help = "  --delta            instead of the table, lap LAP of NAME against lap LAP2 of NAME2 (or,\n"
               "                     without them, against the best lap of NAME), matched by position:\n"
               "                     one row per sample of lap LAP, distance_m ; delta_s, the metres from\n"
               "                     the start line and the other lap's time at that place minus this\n"
               "                     lap's (above 0: this lap is ahead); the last row is the lap-time\n"
               "                     difference\n",
       .apply = tools::setFlag(c.delta)},
      {.name = "--config-dir",
       .kind = OptionKind::Text,
       .help = "  --config-dir DIR   the folder of settings.txt (default: the program's)\n",
       .apply =
           [](const OptionValue& v, std::string&) {
             // Takes effect during parsing, thus before main's reload and recomputeGears can ask
             // for the gear settings.
             platform::setConfigFolderOption(v.text);
             return true;
           }},
  };
}

}  // namespace

int main(int argc, char** argv) {
  CommandLine c;
  CViewerModel& viewer = c.viewer;
  // Set before parsing, since doing it afterwards would undo --french.
  viewer.frenchUi = false;
  const std::vector<tools::Option> table = optionTable(c);
  const std::string usage = usageIntro + tools::optionsHelp(table) + usageEnd;
  tools::CommandLineRules rules = tools::strictRules();
  // Operands are only collected here: --delta may come after them, and it decides whether the
  // second is a recording or a lap number.
  rules.operand = [&c](const char* operand, std::string&) {
    c.names.push_back(operand);
    return true;
  };
  const tools::ParsedCommandLine parsed = tools::parseCommandLine(argc, argv, table, rules);
  if (const auto answered = tools::answerHelpOrVersion(
          parsed, [&] { std::fputs(usage.c_str(), stdout); }, "kartivo-view"))
    return *answered;
  // A bad value gets its message alone; the other errors are followed by the whole usage text.
  if (parsed.outcome == tools::ParsedCommandLine::Error)
    return fail(parsed.error == tools::ArgumentError::BadValue ? parsed.message : parsed.message + "\n" + usage);
  const bool gears = c.gears, delta = c.delta;
  const int lap = c.lap;
  std::vector<std::string>& names = c.names;
  if (names.empty()) return fail("no recording given\n" + std::string(usage));
  int laps[2] = {0, 0};
  if (delta) {
    if (gears) return fail("--delta and --gears do not go together\n" + std::string(usage));
    if (names.size() != 2 && names.size() != 4) return fail("--delta takes NAME LAP [NAME2 LAP2]\n" + std::string(usage));
    // Lap numbers stand at the odd places. With A 3 B 5, k = 1 and 3 fill laps with 3 and 5, and
    // the names shrink to A and B. With only A 3, laps[1] stays 0, which later means the best lap
    // of A.
    for (std::size_t k = 1; k < names.size(); k += 2) {
      laps[k / 2] = lapNumber(names[k]);
      if (laps[k / 2] < 1) return fail("bad lap number: " + names[k] + " (a lap number from 1)");
    }
    names = names.size() == 4 ? std::vector<std::string>{names[0], names[2]} : std::vector<std::string>{names[0]};
  } else if (names.size() > 2) {
    return fail("two recordings at most\n" + std::string(usage));
  }
  // Makes names[1] exist, empty when no second recording was given.
  names.resize(2);

  int status = 0;
  // An error sets the exit status but does not stop the program, so what could be read is still
  // printed. The callbacks and names must be in place before reload.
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
    // Slots count laps from 0. The best lap is looked up in slot 1, which fits because laps[1] is
    // 0 only when a single recording was named.
    const int index2 = laps[1] > 0 ? laps[1] - 1 : bestLapIndex(viewer);
    // When slot 2 has no recording of its own, both laps are taken from slot 1.
    const int slot2 = viewer.secondSlotHoldsOwnRecording() ? 2 : 1;
    const std::string& name2 = slot2 == 2 ? viewer.recordingName2 : viewer.recordingName1;
    if (!viewer.firstSlot.designatesLap(index1)) {
      std::fprintf(stderr, "kartivo-view: %s has no lap %d\n", viewer.recordingName1.c_str(), laps[0]);
      return 1;
    }
    // index2 is negative when no lap qualified as the best, so that is tested before the slot is
    // asked.
    if (index2 < 0 || !(slot2 == 2 ? viewer.secondSlot : viewer.firstSlot).designatesLap(index2)) {
      std::fprintf(stderr, "kartivo-view: %s has no lap %d\n", name2.c_str(), index2 + 1);
      return 1;
    }
    // Both traces are laid on the same plane, since laps matched by position need common
    // coordinates.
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
    // Even after a good write the status may be 1, if showError was called during the loading.
    return std::fflush(stdout) != 0 ? 1 : status;
  }
  for (const TimeTableRow& row : viewer.timeTable) out += rowText(row) + "\n";
  // recomputeGears runs only with --gears, and before gearLines reads the engaged gear column. If
  // it returns false, the table is still printed, but the status becomes 1.
  if (gears && viewer.recomputeGears()) {
    out += "\n";
    const bool second = viewer.secondSlotHoldsOwnRecording();
    for (int slot = 1; slot <= (second ? 2 : 1); ++slot) {
      const std::string& name = slot == 1 ? viewer.recordingName1 : viewer.recordingName2;
      const RecordingSlot& data = slot == 1 ? viewer.firstSlot : viewer.secondSlot;
      // A lap missing from one recording is reported and the loop goes on, so the other
      // recording's rows and the table are still printed.
      if (!gearLines(data, name, lap, out)) {
        std::fprintf(stderr, "kartivo-view: %s has no lap %d\n", name.c_str(), lap);
        status = 1;
      }
    }
  } else if (gears) {
    status = 1;
  }
  std::fwrite(out.data(), 1, out.size(), stdout);
  // The flush brings out write errors that buffering would hide until exit, while the status can
  // still be changed.
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::fprintf(stderr, "kartivo-view: cannot write the table: %s\n", std::strerror(errno));
    status = 1;
  }
  return status;
}
