// kartivo-laps: times the laps of a recorded NMEA session as the timing screen would.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/numtext.h"
#include "common/read_all.h"
#include "common/text_records.h"
#include "export/vbo_file.h"
#include "laps_run.h"
#include "option_table.h"
#include "timing/results_file.h"
#include "timing/circuit_finder.h"
#include "track/splits_file.h"

namespace {

// main joins this text, the help of the option table and usageEnd, so the help of a new option
// belongs in its table entry.
const char* const usageIntro =
    "Usage: kartivo-laps [options] SESSION.nmea\n"
    "Runs the lap timer on a recorded NMEA 0183 session (GPGGA, GPGSA, GPRMC), one timing\n"
    "step per RMC sentence (its own position when newer than the GGA's), and prints the\n"
    "lap table as the timing screen shows it: one row per lap, newest first, the cells\n"
    "# ; time ; delta ; max km/h ; average km/h ; distance m ; start hh:mm:ss:cc ;\n"
    "finish hh:mm:ss:cc joined by ';'.\n"
    "A VBO file of another logger is timed the same way, its samples as the fixes; its\n"
    "[laptiming] start line (and finish and split lines) are the track when neither --track\n"
    "nor --start-at is given.\n"
    "\n"
    "Options:\n";
const char* const usageEnd =
    "  --help              this text\n"
    "  --version           the version\n"
    "Exit status: 0 done, 1 a file or standard output could not be written, 2 bad options or\n"
    "unreadable file. A track whose start line is all zeros, and lap rows too long to save, are\n"
    "reported on standard error.\n";

// The option table writes into this object by reference, so it has to outlive the table and stay
// in place while the arguments are parsed. session points at the argument itself and owns nothing.
struct CommandLine {
  laps::LapsOptions options;
  laps::RowFormat format;
  bool csv = false;
  const char* session = nullptr;
};

// Each entry carries its switch, its help text and the action that stores its value in c. The help
// is printed from the same table that the parser uses, so the two stay together.
std::vector<tools::Option> optionTable(CommandLine& c) {
  using tools::OptionKind;
  // Builds the action shared by the two trigger options. The returned function keeps a view of
  // name and a reference to the target: the names passed are literals, which last as long as the
  // program, and the targets are fields of c.
  const auto trigger = [](std::string_view name, laps::StepTrigger& to) {
    return [name, &to](const tools::OptionValue& v, std::string& error) {
      if (laps::parseTrigger(v.text, to)) return true;
      error = "bad value for " + std::string(name) + ": " + v.text + " (a step number from 1, or HH:MM:SS)";
      return false;
    };
  };
  return {
      {.name = "--track",
       .kind = OptionKind::Text,
       .help = "  --track FILE        load the lines (and laps) of a track or results file first, as\n"
               "                      the Load button does; timing waits for the start line\n"
               "  --track auto        the circuit recognised by itself: among the track files\n"
               "                      NAME.resultat.txt beside the session, the one whose start line\n"
               "                      lies nearest the first fix, within 2 km (of layouts sharing it,\n"
               "                      the one whose laps' length is nearest the first lap's); its\n"
               "                      name on standard error. None near: as without --track\n",
       .apply = tools::keepText(c.options.trackPath)},
      {.name = "--start-at",
       .kind = OptionKind::Text,
       .help = "  --start-at N        press Start just before the N-th RMC step (from 1); the start\n"
               "  --start-at HH:MM:SS line is then placed through the next fix, as on the circuit, or\n"
               "                      before the first step at or after that UTC time.\n"
               "                      Default without --track: Start before the first step\n",
       .apply = trigger("--start-at", c.options.startAt)},
      {.name = "--finish-at",
       .kind = OptionKind::Text,
       .help = "  --finish-at N|HH:MM:SS\n"
               "                      a separate finish line: press Finish just before that step (the\n"
               "                      line goes through the newest fix; pressed again at each step\n"
               "                      until one can be placed)\n",
       .apply = trigger("--finish-at", c.options.finishAt)},
      {.name = "--no-check-signal",
       .help = "  --no-check-signal   time fixes whatever the number of satellites in use (GSA's,\n"
               "                      or GGA's for receivers that send no GSA)\n",
       .apply = tools::setFlag(c.options.checkSignal, false)},
      {.name = "--log",
       .kind = OptionKind::Text,
       .help = "  --log FILE          write the trajectory log to FILE (created anew)\n",
       .apply = tools::keepText(c.options.logPath)},
      {.name = "--results",
       .kind = OptionKind::Text,
       .help = "  --results FILE      save the results (lines and laps) to FILE at the end\n",
       .apply = tools::keepText(c.options.resultsPath)},
      {.name = "--splits",
       .kind = OptionKind::Text,
       .help = "  --splits FILE       the circuit's split lines (latitude A;longitude A;latitude B;\n"
               "                      longitude B per line, in driving order); default NAME.splits.txt\n"
               "                      beside --track. Each row then ends with its sector times, and a\n"
               "                      last line gives the ideal lap (sum of the best sectors): ideal;TIME\n",
       .apply =
           [&c](const tools::OptionValue& v, std::string& error) {
             // Checked while the arguments are parsed, so a bad split file ends the program before
             // the session is opened. The --track file is checked later, in CLapsRun::begin.
             if (const int e = kartivo::regularFileError(v.text); e != 0) {
               error = "cannot read " + kartivo::fileErrorText(v.text, e, false);
               return false;
             }
             c.options.splitsPath = v.text;
             return true;
           }},
      {.name = "--delta",
       .kind = OptionKind::Text,
       .help = "  --delta FILE        write the live delta of every recorded fix to FILE, as the timing\n"
               "                      screen shows it against the session's best lap (matched by\n"
               "                      position): lap;elapsed_s;reference_fraction;delta_s;predicted_s\n",
       .apply = tools::keepText(c.options.deltaPath)},
      {.name = "--hundredths",
       .help = "  --hundredths        lap, delta, sector and ideal times to the hundredth (50''83,\n"
               "                      1'01''27) instead of the tenth; --results files keep the tenths\n",
       .apply = tools::setFlag(c.format.hundredths)},
      {.name = "--uncertainty",
       .help = "  --uncertainty       end each row with the bound of its lap time at 95 %, +/-0.05:\n"
               "                      from the speeds, fix interval, course change and HDOP at its two\n"
               "                      crossings (a fix without HDOP counts as HDOP 2, one without a\n"
               "                      course leaves the course out); - for laps loaded by --track\n",
       .apply = tools::setFlag(c.format.uncertainty)},
      {.name = "--csv", .help = "  --csv               print a header line first\n", .apply = tools::setFlag(c.csv)},
  };
}

// A VBO's gates as a track file (and its splits beside it) in a folder of its own, removed
// at the end.
struct TemporaryTrack {
  // folder stays empty until mkdtemp has succeeded, so the destructor removes only a folder made
  // by this object.
  std::string folder, trackPath;
  // Returns false at the first failure; whatever was already written is still removed by the
  // destructor.
  bool make(const kartivo::exporting::VboFile& file, bool withSplits) {
    // mkdtemp replaces the X characters in place, so it needs a writable string, which afterwards
    // holds the real folder name.
    std::string pattern = (std::filesystem::temp_directory_path() / "kartivo-vbo-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) return false;
    folder = pattern;
    trackPath = folder + "/vbo" + ResultsFileSuffix;
    std::ofstream track(trackPath, std::ios::binary);
    track << kartivo::exporting::vboTrackFile(file);
    // Flushing before the test brings out write errors that the stream's buffer would otherwise
    // hide until it closes.
    if (!track.flush()) return false;
    // Written under the name that is looked for beside a track, so the splits are found without
    // setting splitsPath.
    if (withSplits && !file.splits.empty()) return writeSplitsFile(splitsPathBeside(trackPath), file.splits);
    return true;
  }
  ~TemporaryTrack() {
    std::error_code ignored;
    if (!folder.empty()) std::filesystem::remove_all(folder, ignored);
  }
};

// Latitude and longitude (degrees) of the first GGA with a fix.
std::optional<std::pair<double, double>> firstUsableFix(const std::string& nmea) {
  // Searching for "GGA," accepts any talker prefix before it, and makes field 0 the sentence name
  // and field 2 the latitude.
  std::size_t at = 0;
  while ((at = nmea.find("GGA,", at)) != std::string::npos) {
    // Stops at the checksum mark or the line end; a last sentence without either runs to the end
    // of the text.
    const std::size_t end = nmea.find_first_of("*\r\n", at);
    const std::string line = nmea.substr(at, end == std::string::npos ? std::string::npos : end - at);
    // Moves past this match before the checks below can skip the sentence; otherwise the same one
    // would be found forever.
    at += 4;
    std::vector<std::string> f(1);
    for (char c : line) {
      if (c == ',') f.emplace_back();
      else f.back() += c;
    }
    // Field 6 is the fix quality, where 0 means no fix. The size tests also make sure that fields
    // 2 to 6 exist and that the offsets into them below stay inside the text.
    if (f.size() < 7 || f[2].size() < 4 || f[4].size() < 5 || kartivo::textToLong(f[6].c_str()) < 1) continue;
    // NMEA packs degrees and minutes together, two degree digits for latitude and three for
    // longitude: 4807.038 becomes 48 + 7.038 / 60 = 48.1173, and 01131.000 becomes 11 + 31 / 60 =
    // 11.5167.
    const double lat = kartivo::textToDouble(f[2].substr(0, 2).c_str()) + kartivo::textToDouble(f[2].c_str() + 2) / 60;
    const double lon = kartivo::textToDouble(f[4].substr(0, 3).c_str()) + kartivo::textToDouble(f[4].c_str() + 3) / 60;
    return std::pair{f[3] == "S" ? -lat : lat, f[5] == "W" ? -lon : lon};
  }
  return std::nullopt;
}

// Returns the exit status as well as printing, so main can report and leave in one statement.
int fail(const std::string& message) {
  std::fprintf(stderr, "kartivo-laps: %s\n", message.c_str());
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  CommandLine c;
  const std::vector<tools::Option> table = optionTable(c);
  const std::string usage = usageIntro + tools::optionsHelp(table) + usageEnd;
  tools::CommandLineRules rules = tools::strictRules();
  // Called for an argument that is not an option; a session already stored makes a second one an
  // error.
  rules.operand = [&c](const char* operand, std::string& error) {
    if (c.session) {
      error = "one session file only";
      return false;
    }
    c.session = operand;
    return true;
  };
  const tools::ParsedCommandLine parsed = tools::parseCommandLine(argc, argv, table, rules);
  // Answered before the errors and the session test below, so --help needs no session file.
  if (const auto answered = tools::answerHelpOrVersion(
          parsed, [&] { std::fputs(usage.c_str(), stdout); }, "kartivo-laps"))
    return *answered;
  // A bad value is explained by its own message; other argument errors get the usage text as well.
  if (parsed.outcome == tools::ParsedCommandLine::Error)
    return fail(parsed.error == tools::ArgumentError::BadValue ? parsed.message : parsed.message + "\n" + usage);
  laps::LapsOptions& options = c.options;
  const laps::RowFormat& format = c.format;
  const bool csv = c.csv;
  const char* const session = c.session;
  if (!session) return fail("no session file given\n" + usage);

  // Opened before begin() can create the delta file, so a wrong session name leaves no output
  // behind. The blocks below look at the session through streams of their own, which keeps this
  // descriptor at the start for the final read.
  const int fd = ::open(session, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return fail(std::string("cannot open ") + session + ": " + std::strerror(errno));

  // --track auto: the circuit of the first usable fix among the track files beside the session.
  if (options.trackPath == "auto") {
    // Cleared at once, so that when no circuit is found the run continues as if --track had not
    // been given, and a VBO's own gates may still be used below.
    options.trackPath.clear();
    std::ifstream in(session, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string nmea = bytes, ignored;
    if (kartivo::exporting::looksLikeVbo(bytes)) {
      const auto file = kartivo::exporting::parseVbo(bytes, ignored);
      // A VBO that cannot be parsed gives an empty text and so no fix; the error itself is
      // reported by the VBO block further down.
      nmea = file ? kartivo::exporting::vboAsNmea(*file) : std::string();
    }
    const std::string folder = std::filesystem::path(session).parent_path().string();
    std::vector<KnownCircuit> near;
    if (const auto fix = firstUsableFix(nmea)) near = circuitsNear(knownCircuits(folder), fix->first, fix->second);
    if (near.empty()) {
      std::fprintf(stderr, "kartivo-laps: no known circuit within 2 km of the first fix\n");
    } else {
      // The first candidate stands unless a measured lap picks another: also when the trial run
      // cannot begin or completes no lap.
      std::string chosen = near.front().path, name = near.front().name;
      if (near.size() > 1) {
        // Layouts sharing the start line: the first completed lap's length decides.
        laps::LapsOptions probe;
        // A trial run over the whole session, on the first candidate's lines. Its other paths stay
        // empty, so it writes no log, delta or results file, and its messages are discarded.
        probe.trackPath = chosen;
        probe.checkSignal = options.checkSignal;
        laps::ToolMessages quiet([](const std::string&) {});
        laps::CLapsRun first(probe, quiet);
        std::string error;
        if (first.begin(error)) {
          // Laps that came with the track file are counted first, so they are not mistaken for
          // laps driven in this session.
          const std::size_t loaded = first.presenter().laps.lapTable().size();  // the track's own rows
          first.feed(reinterpret_cast<const std::uint8_t*>(nmea.data()), nmea.size());
          const auto& table = first.presenter().laps.lapTable();  // newest first
          if (table.size() > loaded) {
            // Loaded rows lie at the end of the table, and the first lap of the session just
            // before them. With 3 loaded rows and 5 in all, the index is 5 - 1 - 3 = 1, the older
            // of the two new laps.
            const auto layout = layoutForLap(near, table[table.size() - 1 - loaded].lap.metres);
            chosen = layout->path;
            name = layout->name;
          }
        }
      }
      std::fprintf(stderr, "kartivo-laps: circuit %s\n", name.c_str());
      options.trackPath = chosen;
    }
  }

  // A VBO file: its samples as a receiver's sentences, its gates as the track.
  std::string vboNmea;
  bool vbo = false;
  // Declared outside the block and ahead of run, so the folder exists while begin() loads from it
  // and is removed when main returns.
  TemporaryTrack vboTrack;
  {
    std::ifstream in(session, std::ios::binary);
    std::string head(4096, '\0');
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    // A file shorter than the buffer fills only part of it; the cut drops the zero bytes that were
    // never read.
    head.resize(static_cast<std::size_t>(in.gcount()));
    if (kartivo::exporting::looksLikeVbo(head)) {
      // Reading a file of under 4096 bytes sets the fail bit, and seekg would then do nothing.
      in.clear();
      in.seekg(0);
      const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      std::string error;
      const auto file = kartivo::exporting::parseVbo(bytes, error);
      if (!file) {
        ::close(fd);
        return fail(std::string("cannot read ") + session + ": " + error);
      }
      vbo = true;
      vboNmea = kartivo::exporting::vboAsNmea(*file);
      // The file's own gates are used only when the user chose neither a track nor a start trigger
      // and the file has a start line.
      if (options.trackPath.empty() && options.startAt.kind == laps::StepTrigger::Never && file->start) {
        // Its split lines are left out when --splits named a file, which then takes their place.
        if (!vboTrack.make(*file, !options.splitsPath)) {
          ::close(fd);
          return fail("cannot write the VBO's lines to a temporary folder");
        }
        options.trackPath = vboTrack.trackPath;
      }
    }
  }

  // Declared before run, which receives it by reference, so it is destroyed after run.
  laps::ToolMessages messages(
      [](const std::string& text) { std::fprintf(stderr, "kartivo-laps: %s\n", text.c_str()); });
  laps::CLapsRun run(options, messages);
  std::string error;
  if (!run.begin(error)) {
    ::close(fd);
    return fail(error);
  }
  // A loaded start line of zeros (a track without line 1, or an undefined one) is taken as
  // placed, and no fix ever crosses it.
  if (!options.trackPath.empty() && run.presenter().laps.startLine().isUndefined())
    std::fprintf(stderr, "kartivo-laps: %s has no usable line (its start line is all zeros): no lap will be timed\n",
                 options.trackPath.c_str());

  if (vbo) run.feed(reinterpret_cast<const std::uint8_t*>(vboNmea.data()), vboNmea.size());
  // A VBO has already been fed whole, so the descriptor is read only for an NMEA session. Chunks
  // may cut a sentence anywhere, as feed accepts any pieces.
  const bool read = vbo || kartivo::readToEnd(fd, [&run](std::string_view chunk) {
    run.feed(reinterpret_cast<const std::uint8_t*>(chunk.data()), chunk.size());
    return true;
  });
  // Saved at once because close may change errno; it is used only when the read failed.
  const int readError = errno;
  ::close(fd);
  if (!read) return fail(std::string("cannot read ") + session + ": " + std::strerror(readError));

  for (const std::string& note : run.notes()) std::fprintf(stderr, "kartivo-laps: %s\n", note.c_str());
  // Looks at main's options, not at the run's copy, where the constructor may have set Start to
  // step 1. The message therefore appears only for a trigger the user gave, such as --start-at 500
  // in a session of 300 steps.
  if (options.startAt.kind != laps::StepTrigger::Never && !run.startPressed())
    std::fprintf(stderr, "kartivo-laps: Start never pressed: the session has %ld RMC steps\n", run.steps());
  if (options.finishAt.kind != laps::StepTrigger::Never && !run.finishPressed())
    std::fprintf(stderr, "kartivo-laps: Finish never pressed: the session has %ld RMC steps\n", run.steps());
  int status = 0;
  // The run's constructor switched recordTracks on for this path, so finding it off now is taken
  // as a log that could not be written.
  if (!options.logPath.empty() && !run.presenter().settings.recordTracks) {
    std::fprintf(stderr, "kartivo-laps: cannot write %s\n", options.logPath.c_str());
    status = 1;
  }
  // A failure here changes the exit status, but the lap table is still printed below.
  if (!run.end(error)) {
    std::fprintf(stderr, "kartivo-laps: %s\n", error.c_str());
    status = 1;
  } else if (!options.resultsPath.empty()) {
    // The save leaves out a row whose line a reader could not take (it only beeps).
    const CLapTimer& laps = run.presenter().laps;
    int skipped = 0;
    // The formatted text is thrown away: this call is made only for the number of rows left out.
    formatResultsFile(laps.startLine(), laps.finishLine(), laps.lapTable(), &skipped);
    if (skipped > 0)
      std::fprintf(stderr, "kartivo-laps: %d lap row%s left out of %s: longer than %zu bytes\n", skipped,
                   skipped == 1 ? "" : "s", options.resultsPath.c_str(), LapLineCapacity - 1);
  }

  const CLapTimer& timer = run.presenter().laps;
  // Split lines cut the lap into one sector more than their number: 2 lines give 3 sectors.
  // Without any, the count is 0 rather than 1, so no sector columns and no ideal line are printed.
  const std::size_t sectors = timer.splits().empty() ? 0 : timer.splits().size() + 1;
  std::string out;
  if (csv) out += laps::csvHeader(sectors, format) + "\n";
  // Taken once over the whole table, loaded laps included, so the rows share one reference.
  const std::optional<long> best = bestLapHundredths(timer.lapTable());
  for (const LapRow& row : timer.lapTable()) out += laps::rowText(row, format, best) + "\n";
  if (sectors > 0) {
    out += laps::idealLine(timer, format) + "\n";
    if (const auto spacing = timer.shortestSplitSpacing(); spacing && *spacing < 100)
      std::fprintf(stderr,
                   "kartivo-laps: a sector of %.0f m: sectors under 100 m make the ideal lap flatter than any "
                   "real lap\n",
                   *spacing);
  }
  std::fwrite(out.data(), 1, out.size(), stdout);
  // The count returned by fwrite is not needed: a failed write leaves the stream's error flag set,
  // and the flush brings out errors still held in the buffer, such as a full disk.
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::fprintf(stderr, "kartivo-laps: cannot write to standard output: %s\n", std::strerror(errno));
    status = 1;
  }
  return status;
}
