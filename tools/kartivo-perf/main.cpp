// kartivo-perf: runs a performance test over a recorded NMEA session as the performance
// screen would, and prints its result.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/read_all.h"
#include "option_table.h"
#include "perf_run.h"
#include "performance/perf_file.h"

namespace {

const char* const usageIntro =
    "Usage: kartivo-perf --test 0-100|0-200|400m|1000m|intermediate [options] SESSION.nmea\n"
    "Runs a performance test on a recorded NMEA 0183 session (GGA, GSA, RMC) as the\n"
    "performance screen does, one tick per RMC sentence: Go is pressed, the run starts at\n"
    "the first tick at least 4 s of the session's GPS clock later (the beep), and ends by\n"
    "the test's rule. Distances are the receiver's speed integrated from the moment the car\n"
    "moves; times count from the beep, the reaction (beep to moving) given apart. Prints\n"
    "the result line as the screen shows it in English (\"7.3 sec., 42 m (reaction 0.6 s,\n"
    "slope +0.2 %)\", \"14.2 sec., max spd=152 km/h (...)\", \"false start\" when the car\n"
    "moved at the beep, \"-\" without a result), or for the intermediate test one line per\n"
    "row of its table (\"60-80 km/h;1.9 sec.\").\n"
    "\n"
    "Options:\n";
const char* const usageEnd =
    "  --help               this text\n"
    "  --version            the version\n"
    "Exit status: 0 done (a note on standard error when the run did not end), 1 the file\n"
    "could not be written, 2 bad options or unreadable session.\n";

int fail(const std::string& message) {
  std::fprintf(stderr, "kartivo-perf: %s\nTry kartivo-perf --help\n", message.c_str());
  return 2;
}

// The actions built by optionTable write straight into these fields through references, so one
// object must stay in place from the building of the table to the end of parsing.
struct CommandLine {
  perf::PerfOptions options;
  bool haveTest = false;
  std::string session, filePath;
};

// Ties each option to its field of `c`: the actions keep references into `c`, so the table is
// usable only while `c` lives, and parsing it fills `c` as a side effect.
std::vector<tools::Option> optionTable(CommandLine& c) {
  using tools::OptionKind;
  using tools::OptionValue;
  // Makes an action that stores a number in `to`. The reference reaches the caller's own field,
  // not a local, so it stays good after this function returns. The entries using it allow at most
  // 1000, which the cast to int holds without loss.
  const auto whole = [](int& to) {
    return [&to](const OptionValue& v, std::string&) {
      to = static_cast<int>(v.whole);
      return true;
    };
  };
  // The action of --test keeps the outcome of parseTestName in haveTest. main needs that flag
  // because PerfOptions already starts with a valid test, ZeroTo100, which can't be told from a
  // chosen one.
  return {
      {.name = "--test",
       .kind = OptionKind::Text,
       .help = "  --test NAME          the test (required)\n",
       .apply = [&c](const OptionValue& v,
                     std::string&) { return c.haveTest = perf::parseTestName(v.text, c.options.test); },
       .badValue = "--test takes 0-100, 0-200, 400m, 1000m or intermediate"},
      {.name = "--from",
       .kind = OptionKind::Whole,
       .min = 0,
       .max = 1000,
       .help = "  --from KMH           lowest level of the intermediate table (default 60)\n",
       .apply = whole(c.options.from),
       .badValue = "--from takes km/h from 0 to 1000"},
      {.name = "--step",
       .kind = OptionKind::Whole,
       .min = 1,
       .max = 1000,
       .help = "  --step KMH           step between its levels, at least 1 (default 20)\n",
       .apply = whole(c.options.step),
       .badValue = "--step takes km/h from 1 to 1000"},
      {.name = "--go-at",
       .kind = OptionKind::Text,
       .help = "  --go-at N            press Go just before the N-th RMC tick (from 1; default 1),\n"
               "  --go-at HH:MM:SS     or before the first tick at or after that UTC time\n",
       .apply = [&c](const OptionValue& v, std::string&) { return perf::parseGoTrigger(v.text, c.options.goAt); },
       .badValue = "--go-at takes a tick N (1 or more) or HH:MM:SS"},
      {.name = "--no-check-signal",
       .help = "  --no-check-signal    use fixes whatever the number of satellites in use\n",
       .apply = tools::setFlag(c.options.checkSignal, false)},
      {.name = "--rollout",
       .help = "  --rollout            start the clock after the first 0.3 m (one foot), as drag strips\n"
               "                       time\n",
       .apply = tools::setFlag(c.options.rollout)},
      {.name = "--file",
       .kind = OptionKind::Text,
       .help = "  --file OUT           write the run as the screen's Save does (the test's file format)\n",
       .apply =
           [&c](const OptionValue& v, std::string&) {
             // An empty name is refused because main reads an empty filePath as "no file wanted"
             // and would skip the saving silently.
             c.filePath = v.text;
             return !v.text.empty();
           },
       .badValue = "--file takes a file name"},
  };
}

}  // namespace

// Works in stages, each with its own way out: bad options or an unreadable session give 2, a
// result or run file that can't be written gives 1. A run that merely did not finish still gives
// 0, unless --file asks for it to be saved.
int main(int argc, char** argv) {
  CommandLine c;
  const std::vector<tools::Option> table = optionTable(c);
  tools::CommandLineRules rules;
  rules.valueAfterEquals = true;
  rules.missingIsBadValue = true;
  rules.readWhole = tools::digitsOnly<9>;
  // An empty session doubles as the mark for "none given yet", so a second name is refused here
  // and a missing one is caught after parsing.
  rules.operand = [&c](const char* operand, std::string& error) {
    if (!c.session.empty()) {
      error = "one session at most";
      return false;
    }
    c.session = operand;
    return true;
  };
  const tools::ParsedCommandLine parsed = tools::parseCommandLine(argc, argv, table, rules);
  // Comes before the checks for a test and a session, so that --help and --version work without
  // either. The value held is the exit status.
  if (const auto answered = tools::answerHelpOrVersion(
          parsed, [&] { std::fputs((usageIntro + tools::optionsHelp(table) + usageEnd).c_str(), stdout); },
          "kartivo-perf"))
    return *answered;
  if (parsed.outcome == tools::ParsedCommandLine::Error) return fail(parsed.message);
  const perf::PerfOptions& options = c.options;
  const std::string& session = c.session;
  const std::string& filePath = c.filePath;
  if (!c.haveTest) return fail("no test given (--test)");
  if (session.empty()) return fail("no session given");

  const int fd = ::open(session.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    std::fprintf(stderr, "kartivo-perf: cannot open %s: %s\n", session.c_str(), std::strerror(errno));
    return 2;
  }
  perf::CPerfRun run(options);
  // A chunk may end in the middle of a sentence. The parser is a member of `run`, so the same one
  // receives all the chunks in order.
  const bool read = kartivo::readToEnd(fd, [&run](std::string_view chunk) {
    run.feed(reinterpret_cast<const std::uint8_t*>(chunk.data()), chunk.size());
    return true;
  });
  // The message is printed before the close, which could change errno.
  if (!read) std::fprintf(stderr, "kartivo-perf: cannot read %s: %s\n", session.c_str(), std::strerror(errno));
  ::close(fd);
  if (!read) return 2;

  // The cases go from the earliest stage missed to the last, and the order matters: a session
  // without ticks has no Go and no start either, and would otherwise get the wrong note. These are
  // notes only, and the result lines are still printed below.
  if (run.ticks() == 0) {
    std::fprintf(stderr, "kartivo-perf: %s holds no fix\n", session.c_str());
  } else if (!run.goPressed()) {
    // For example, --go-at 500 on a session of 300 ticks ends here, as the tick count never equals
    // 500.
    std::fprintf(stderr, "kartivo-perf: Go was never pressed (the session has %ld ticks)\n", run.ticks());
  } else if (run.startTick() == 0) {
    // Ticks are counted from 1, so 0 can stand for "not started".
    std::fprintf(stderr, "kartivo-perf: the run never started (no usable fix 4 s after Go)\n");
  } else if (!run.ended()) {
    std::fprintf(stderr, "kartivo-perf: the run did not end (started at tick %ld)\n", run.startTick());
  }
  for (const std::string& line : run.resultLines()) std::printf("%s\n", line.c_str());
  // Output to a file or pipe is buffered, so a full disk may show only at the flush. ferror adds
  // the failures of earlier printf calls.
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::fprintf(stderr, "kartivo-perf: cannot write the result: %s\n", std::strerror(errno));
    return 1;
  }

  if (!filePath.empty()) {
    const PerfEngine& engine = run.engine();
    // A run can be saved once the engine is no longer armed and holds samples. A test that has a
    // result line must also have its result; one without needs only the samples.
    const bool saveable =
        !engine.armed && !engine.samples.empty() && (engine.hasResult || !hasResultLine(options.test));
    if (!saveable) {
      std::fprintf(stderr, "kartivo-perf: no finished run to write to %s\n", filePath.c_str());
      return 1;
    }
    if (!savePerfRun(engine, filePath)) {
      std::fprintf(stderr, "kartivo-perf: cannot write %s\n", filePath.c_str());
      return 1;
    }
  }
  return 0;
}
