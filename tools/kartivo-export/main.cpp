// kartivo-export: a recording written for other programs (VBO, CSV, GPX, KML) or as its laps.
#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "export/session_export.h"
#include "kartivo_version.h"
#include "option_argument.h"
#include "viewer/recording_log.h"
#include "viewer/viewer_model.h"

namespace {

const char* const usage =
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
    "Options:\n"
    "  --folder DIR       the data folder (default: the current folder)\n"
    "  --format F         vbo, csv, gpx, kml or laps\n"
    "  --lap N            only lap N, from 1\n"
    "  --date YYYY-MM-DD  the UTC date of the first fix\n"
    "  --out FILE         the file written (default: standard output)\n"
    "  --help             this text\n"
    "  --version          the version\n"
    "Exit status: 0 done, 1 a file could not be read or written, or no such lap, 2 bad options.\n";

int fail(const std::string& message) {
  std::fprintf(stderr, "kartivo-export: %s\n", message.c_str());
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  namespace ex = kartivo::exporting;
  CViewerModel viewer;
  viewer.frenchUi = false;
  std::optional<ex::Format> format;
  std::optional<std::int64_t> date;
  std::string out, name;
  int lap = 0;

  for (int i = 1; i < argc; ++i) {
    tools::OptionArgument option = tools::splitOption(argv[i]);
    const std::string& arg = option.name;
    std::string& value = option.value;
    const bool takesValue = arg == "--folder" || arg == "--format" || arg == "--lap" || arg == "--out" || arg == "--date";
    if (!takesValue && option.hasValue) return fail("option " + arg + " takes no value\n" + usage);
    if (takesValue && !option.hasValue) {
      if (i + 1 >= argc) return fail("option " + arg + " needs a value\n" + usage);
      value = argv[++i];
    }
    if (takesValue && value.empty()) return fail("option " + arg + " needs a value\n" + usage);

    if (arg == "--help" || arg == "-h") {
      std::fputs(usage, stdout);
      return 0;
    } else if (arg == "--version") {
      printKartivoVersion("kartivo-export");
      return 0;
    } else if (arg == "--folder") {
      viewer.folder = value.back() == '/' ? value : value + "/";
    } else if (arg == "--format") {
      format = ex::parseFormat(value);
      if (!format) return fail("bad value for --format: " + value + " (vbo, csv, gpx, kml or laps)");
    } else if (arg == "--date") {
      date = ex::parseIsoDate(value);
      if (!date) return fail("bad value for --date: " + value + " (YYYY-MM-DD)");
    } else if (arg == "--out") {
      out = value;
    } else if (arg == "--lap") {
      const bool digits = value.size() <= 9 && value.find_first_not_of("0123456789") == std::string::npos;
      lap = digits ? std::stoi(value) : 0;
      if (lap < 1) return fail("bad value for --lap: " + value + " (a lap number from 1)");
    } else if (arg.size() > 1 && arg[0] == '-') {
      return fail("unknown option " + arg + "\n" + usage);
    } else if (!name.empty()) {
      return fail("one recording at most\n" + std::string(usage));
    } else {
      name = argv[i];
    }
  }
  if (name.empty()) return fail("no recording given\n" + std::string(usage));
  if (!format) return fail("no --format given\n" + std::string(usage));

  int status = 0;
  viewer.showError = [&](const std::string& caption, const std::string& text) {
    std::fprintf(stderr, "kartivo-export: %s: %s\n", caption.c_str(), text.c_str());
    status = 1;
  };
  viewer.recordingName1 = name;
  viewer.reload();
  if (status != 0) return status;

  if (!date) {
    struct stat info {};
    std::string path = recordingLogPath(viewer.folder, name);
    if (::stat(path.c_str(), &info) != 0) path = viewer.folder + name + ".vbo";  // another logger's file
    const std::int64_t modified = ::stat(path.c_str(), &info) == 0 ? static_cast<std::int64_t>(info.st_mtime) : 0;
    date = ex::firstDayFromModified(viewer.firstSlot, modified);
  }
  ex::ExportSession session = ex::sessionFromViewer(viewer, name, *date);
  if (lap > 0 && !session.slot.designatesLap(lap - 1)) {
    std::fprintf(stderr, "kartivo-export: %s has no lap %d\n", name.c_str(), lap);
    return 1;
  }
  session.lap = lap;
  const std::string text = ex::exportSession(session, *format);

  std::FILE* file = out.empty() ? stdout : std::fopen(out.c_str(), "wb");
  if (file == nullptr) {
    std::fprintf(stderr, "kartivo-export: cannot write %s\n", out.c_str());
    return 1;
  }
  const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  const bool closed = out.empty() ? std::fflush(stdout) == 0 : std::fclose(file) == 0;
  if (!written || !closed) {
    std::fprintf(stderr, "kartivo-export: cannot write %s\n", out.empty() ? "standard output" : out.c_str());
    return 1;
  }
  return 0;
}
