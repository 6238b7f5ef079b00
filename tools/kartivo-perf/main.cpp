// kartivo-perf: runs a performance test over a recorded NMEA session as the performance
// screen would, and prints its result.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "kartivo_version.h"
#include "option_argument.h"
#include "perf_run.h"
#include "performance/perf_file.h"

namespace {

const char* const usage =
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
    "Options:\n"
    "  --test NAME          the test (required)\n"
    "  --from KMH           lowest level of the intermediate table (default 60)\n"
    "  --step KMH           step between its levels, at least 1 (default 20)\n"
    "  --go-at N            press Go just before the N-th RMC tick (from 1; default 1),\n"
    "  --go-at HH:MM:SS     or before the first tick at or after that UTC time\n"
    "  --no-check-signal    use fixes whatever the number of satellites in use\n"
    "  --rollout            start the clock after the first 0.3 m (one foot), as drag strips\n"
    "                       time\n"
    "  --file OUT           write the run as the screen's Save does (the test's file format)\n"
    "  --help               this text\n"
    "  --version            the version\n"
    "Exit status: 0 done (a note on standard error when the run did not end), 1 the file\n"
    "could not be written, 2 bad options or unreadable session.\n";

int fail(const std::string& message) {
  std::fprintf(stderr, "kartivo-perf: %s\nTry kartivo-perf --help\n", message.c_str());
  return 2;
}

bool wholeNumber(const std::string& text, long min, long max, int& out) {
  if (text.empty() || text.size() > 9) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  const long v = std::stol(text);
  if (v < min || v > max) return false;
  out = static_cast<int>(v);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  perf::PerfOptions options;
  bool haveTest = false;
  std::string session, filePath;

  for (int i = 1; i < argc; ++i) {
    tools::OptionArgument option = tools::splitOption(argv[i]);
    const std::string& arg = option.name;
    std::string& value = option.value;
    const bool hasValue = option.hasValue;
    auto take = [&]() {
      if (hasValue) return true;
      if (i + 1 >= argc) return false;
      value = argv[++i];
      return true;
    };
    if (arg == "--help" || arg == "-h") {
      std::fputs(usage, stdout);
      return 0;
    } else if (arg == "--version") {
      printKartivoVersion("kartivo-perf");
      return 0;
    } else if (arg == "--test") {
      if (!take() || !perf::parseTestName(value, options.test))
        return fail("--test takes 0-100, 0-200, 400m, 1000m or intermediate");
      haveTest = true;
    } else if (arg == "--from") {
      if (!take() || !wholeNumber(value, 0, 1000, options.from)) return fail("--from takes km/h from 0 to 1000");
    } else if (arg == "--step") {
      if (!take() || !wholeNumber(value, 1, 1000, options.step)) return fail("--step takes km/h from 1 to 1000");
    } else if (arg == "--go-at") {
      if (!take() || !perf::parseGoTrigger(value, options.goAt))
        return fail("--go-at takes a tick N (1 or more) or HH:MM:SS");
    } else if (arg == "--no-check-signal") {
      if (hasValue) return fail("--no-check-signal takes no value");
      options.checkSignal = false;
    } else if (arg == "--rollout") {
      if (hasValue) return fail("--rollout takes no value");
      options.rollout = true;
    } else if (arg == "--file") {
      if (!take() || value.empty()) return fail("--file takes a file name");
      filePath = value;
    } else if (arg.size() > 1 && arg[0] == '-') {
      return fail("unknown option " + arg);
    } else {
      if (!session.empty()) return fail("one session at most");
      session = arg;
    }
  }
  if (!haveTest) return fail("no test given (--test)");
  if (session.empty()) return fail("no session given");

  const int fd = ::open(session.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    std::fprintf(stderr, "kartivo-perf: cannot open %s: %s\n", session.c_str(), std::strerror(errno));
    return 2;
  }
  perf::CPerfRun run(options);
  std::uint8_t buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      std::fprintf(stderr, "kartivo-perf: cannot read %s: %s\n", session.c_str(), std::strerror(errno));
      ::close(fd);
      return 2;
    }
    if (n == 0) break;
    run.feed(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);

  if (run.ticks() == 0) {
    std::fprintf(stderr, "kartivo-perf: %s holds no fix\n", session.c_str());
  } else if (!run.goPressed()) {
    std::fprintf(stderr, "kartivo-perf: Go was never pressed (the session has %ld ticks)\n", run.ticks());
  } else if (run.startTick() == 0) {
    std::fprintf(stderr, "kartivo-perf: the run never started (no usable fix 4 s after Go)\n");
  } else if (!run.ended()) {
    std::fprintf(stderr, "kartivo-perf: the run did not end (started at tick %ld)\n", run.startTick());
  }
  for (const std::string& line : run.resultLines()) std::printf("%s\n", line.c_str());
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::fprintf(stderr, "kartivo-perf: cannot write the result: %s\n", std::strerror(errno));
    return 1;
  }

  if (!filePath.empty()) {
    const PerfEngine& engine = run.engine();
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
