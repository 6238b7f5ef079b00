// kartivo-export: a recording written for other programs (VBO, CSV, GPX, KML) or as its laps.
#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "export/session_export.h"
#include "option_table.h"
#include "viewer/recording_log.h"
#include "viewer/viewer_model.h"

namespace {

const char* const usageIntro =
    "Usage: kartivo-export [options] --format vbo|csv|gpx|kml|laps NAME\n"
    "Reads the trajectory log NAME.log.txt of the data folder as the viewer does (with the\n"
    "lines of NAME.resultat.txt for a log without line records, and the split lines of\n"
    "NAME.splits.txt), finds its laps, and writes it for other programs:\n"
    "  vbo    VBO file: sats, time, lat and long in minutes (long west positive), velocity\n"
    "         km/h, heading, height, then the OBD channels; the timing lines in [laptiming]\n"
    "  csv    RaceRender/TrackAddict CSV: Time, UTC Time, Lap, Latitude, Longitude,\n"
    "         Altitude (m), Speed (Km/h), Heading, then the OBD channels\n"
    "  gpx    GPX 1.1: one track, a segment per run, speed and course as Garmin's\n"
    "         TrackPointExtension v2\n"
    "  kml    KML: the session as a line, a gx:Track per lap, the timing lines\n"
    "  laps   one row per lap: lap ; time s ; sectors ; max km/h ; average km/h ;\n"
    "         distance m ; start ; finish ; valid (0: suspect), then the ideal lap\n"
    "Times are UTC. The log holds no date: it is the day of the log file's last change\n"
    "(counting back each midnight the session crossed), unless --date gives it.\n"
    "\n"
    "Options:\n";
const char* const usageEnd =
    "  --help             this text\n"
    "  --version          the version\n"
    "Exit status: 0 done, 1 a file could not be read or written, or no such lap, 2 bad options.\n";

// Returns the status for bad options, so main can write "return fail(...)". Failures on files and
// unknown laps return 1 and do not go through here.
int fail(const std::string& message) {
  std::fprintf(stderr, "kartivo-export: %s\n", message.c_str());
  return 2;
}

namespace ex = kartivo::exporting;

// Filled in by the option handlers, which keep a reference to it. An empty optional means the
// option was not given: main refuses a missing format but works out a missing date. Lap 0 stands
// for the whole session.
struct CommandLine {
  CViewerModel viewer;
  std::optional<ex::Format> format;
  std::optional<std::int64_t> date;
  std::string out, name;
  int lap = 0;
};

std::vector<tools::Option> optionTable(CommandLine& c) {
  using tools::OptionKind;
  using tools::OptionValue;
  // A handler that refuses its value puts the reason in error and returns false; the texts name
  // the option, because main prints them as they are.
  return {
      {.name = "--folder",
       .kind = OptionKind::Text,
       .help = "  --folder DIR       the data folder (default: the current folder)\n",
       .apply = tools::keepFolder(c.viewer.folder)},
      {.name = "--format",
       .kind = OptionKind::Text,
       .help = "  --format F         vbo, csv, gpx, kml or laps\n",
       .apply =
           [&c](const OptionValue& v, std::string& error) {
             c.format = ex::parseFormat(v.text);
             if (!c.format) error = "bad value for --format: " + v.text + " (vbo, csv, gpx, kml or laps)";
             return c.format.has_value();
           }},
      {.name = "--lap",
       .kind = OptionKind::Text,
       .help = "  --lap N            only lap N, from 1\n",
       .apply =
           [&c](const OptionValue& v, std::string& error) {
             // Nine digits at most keep the number within int (999999999 fits, ten digits may
             // not). A sign, a letter or a tenth digit gives 0, which the test below refuses just
             // as it does a typed 0.
             const bool digits = v.text.size() <= 9 && v.text.find_first_not_of("0123456789") == std::string::npos;
             c.lap = digits ? std::stoi(v.text) : 0;
             if (c.lap < 1) error = "bad value for --lap: " + v.text + " (a lap number from 1)";
             return c.lap >= 1;
           }},
      {.name = "--date",
       .kind = OptionKind::Text,
       .help = "  --date YYYY-MM-DD  the UTC date of the first fix\n",
       .apply =
           [&c](const OptionValue& v, std::string& error) {
             c.date = ex::parseIsoDate(v.text);
             if (!c.date) error = "bad value for --date: " + v.text + " (YYYY-MM-DD)";
             return c.date.has_value();
           }},
      {.name = "--out",
       .kind = OptionKind::Text,
       .help = "  --out FILE         the file written (default: standard output)\n",
       .apply = tools::keepText(c.out)},
  };
}

}  // namespace

int main(int argc, char** argv) {
  CommandLine c;
  CViewerModel& viewer = c.viewer;
  viewer.frenchUi = false;
  const std::vector<tools::Option> table = optionTable(c);
  const std::string usage = usageIntro + tools::optionsHelp(table) + usageEnd;
  tools::CommandLineRules rules = tools::strictRules();
  // Called for an argument that is not an option: the first becomes the recording name, a second
  // one is an error.
  rules.operand = [&c](const char* operand, std::string& error) {
    if (!c.name.empty()) {
      error = "one recording at most";
      return false;
    }
    c.name = operand;
    return true;
  };
  const tools::ParsedCommandLine parsed = tools::parseCommandLine(argc, argv, table, rules);
  if (const auto answered = tools::answerHelpOrVersion(
          parsed, [&] { std::fputs(usage.c_str(), stdout); }, "kartivo-export"))
    return *answered;
  // A bad value is reported alone, so its message is not buried under the long usage text; other
  // errors are followed by that text.
  if (parsed.outcome == tools::ParsedCommandLine::Error)
    return fail(parsed.error == tools::ArgumentError::BadValue ? parsed.message : parsed.message + "\n" + usage);
  const std::string& name = c.name;
  const std::string& out = c.out;
  const int lap = c.lap;
  std::optional<std::int64_t>& date = c.date;
  const std::optional<ex::Format>& format = c.format;
  // Tested after help and version have been answered, so those two work without a recording or a
  // format.
  if (name.empty()) return fail("no recording given\n" + std::string(usage));
  if (!format) return fail("no --format given\n" + std::string(usage));

  int status = 0;
  // This callback is how a failed load reaches main, as reload's own result is not looked at. It
  // has to be in place before reload, and status stays 1 once an error was shown, even if loading
  // goes on.
  viewer.showError = [&](const std::string& caption, const std::string& text) {
    std::fprintf(stderr, "kartivo-export: %s: %s\n", caption.c_str(), text.c_str());
    status = 1;
  };
  viewer.recordingName1 = name;
  viewer.reload();
  if (status != 0) return status;

  if (!date) {
    struct stat info {};
    // Without --date the day comes from the last change of the log, or of the .vbo file when the
    // log cannot be examined. The second stat reads whichever path was kept; if that fails too,
    // the time is 0, the start of 1970. Folder and name are joined directly, so the folder must be
    // empty or end with its separator.
    std::string path = recordingLogPath(viewer.folder, name);
    if (::stat(path.c_str(), &info) != 0) path = viewer.folder + name + ".vbo";  // another logger's file
    const std::int64_t modified = ::stat(path.c_str(), &info) == 0 ? static_cast<std::int64_t>(info.st_mtime) : 0;
    date = ex::firstDayFromModified(viewer.firstSlot, modified);
  }
  ex::ExportSession session = ex::sessionFromViewer(viewer, name, *date);
  // Laps count from 1 on the command line and from 0 in designatesLap: --lap 3 asks about index 2.
  // Lap 0 skips the test, and session.lap keeps the number counted from 1.
  if (lap > 0 && !session.slot.designatesLap(lap - 1)) {
    std::fprintf(stderr, "kartivo-export: %s has no lap %d\n", name.c_str(), lap);
    return 1;
  }
  session.lap = lap;
  // The whole text is built before the output is opened. Opening with "wb" empties an existing
  // file, so an error found earlier leaves that file as it was.
  const std::string text = ex::exportSession(session, *format);

  std::FILE* file = out.empty() ? stdout : std::fopen(out.c_str(), "wb");
  if (file == nullptr) {
    std::fprintf(stderr, "kartivo-export: cannot write %s\n", out.c_str());
    return 1;
  }
  const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  // fwrite may only fill a buffer, so a full disk can show up as late as the flush or close, whose
  // result counts as well. The file is closed even after a short write; standard output is flushed
  // but not closed.
  const bool closed = out.empty() ? std::fflush(stdout) == 0 : std::fclose(file) == 0;
  if (!written || !closed) {
    std::fprintf(stderr, "kartivo-export: cannot write %s\n", out.empty() ? "standard output" : out.c_str());
    return 1;
  }
  return 0;
}
