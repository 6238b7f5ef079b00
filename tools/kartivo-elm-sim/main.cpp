// kartivo-elm-sim: an ELM327 OBD-II adapter on a pseudo-terminal, in front of a scripted
// engine. Prints "pty: /dev/pts/N" on standard error, then serves until interrupted.

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

#include "elmsim/elm_pty.h"
#include "elmsim/elm_simulator.h"
#include "option_table.h"

namespace {

// Set by the signal handler and passed by address to elmsim::serve. A handler may do very little,
// so it stores this flag and leaves the clean-up to main.
volatile std::sig_atomic_t stopRequested = 0;
void onSignal(int) { stopRequested = 1; }

const char* const usageIntro =
    "Usage: kartivo-elm-sim [options]\n"
    "An ELM327 adapter on a pseudo-terminal; its path is printed as \"pty: PATH\" on stderr.\n";
const char* const usageEnd =
    "  --help            this text\n"
    "  --version         the version\n";

void usage(std::FILE* out, std::span<const tools::Option> options) {
  std::fputs((usageIntro + tools::optionsHelp(options) + usageEnd).c_str(), out);
}

struct LogContext {
  bool quiet = false;
};

// Keeps a log entry on one line and readable, since commands and answers hold carriage returns and
// may hold random bytes. The loop variable is unsigned so that a byte such as 0xE9 prints as \xE9;
// as a negative char it would be sign-extended and print more digits.
std::string printable(const std::string& s) {
  std::string out;
  for (unsigned char c : s) {
    if (c == '\r')
      out += "\\r";
    else if (c == '\n')
      out += "\\n";
    else if (c < 32 || c >= 127) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    } else
      out += static_cast<char>(c);
  }
  return out;
}

// The context is the LogContext that main registers with setLogger, passed as void* and cast back
// here. Any other type behind that pointer would break the cast.
void logCommand(void* context, const std::string& command, const std::string& answer) {
  if (static_cast<LogContext*>(context)->quiet) return;
  std::fprintf(stderr, "%s -> %s\n", printable(command).c_str(), printable(answer).c_str());
}

// A finite decimal number.
bool decimal(const std::string& text, double& out) {
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  // strtod stops at the first character it cannot use, so a non-zero *end means trailing text, as
  // in "10s". Empty text also leaves *end at zero and needs its own test. strtod accepts "inf" and
  // "nan" and returns infinity on overflow; isfinite refuses all three.
  if (text.empty() || *end || !std::isfinite(v)) return false;
  out = v;
  return true;
}

// A whole number that strtol reads without overflow.
bool number(const std::string& text, long long& out) {
  char* end = nullptr;
  // strtol sets errno on overflow but does not clear it on success, so an ERANGE left by an
  // earlier call would make a good number fail.
  errno = 0;
  const long v = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end || errno == ERANGE) return false;
  out = v;
  return true;
}

// The option table holds references to these fields, so the object has to stay in place and
// outlive the table. The initial values are what applies when an option is not given.
struct CommandLine {
  elmsim::ElmFaults faults;
  elmsim::SpeedRamp ramp;
  std::string linkPath;
  double duration = 0;
  LogContext log;
};

std::vector<tools::Option> optionTable(CommandLine& c) {
  using tools::OptionKind;
  using tools::OptionValue;
  // Most options take a whole number within int.
  const auto whole = [](std::string_view name, std::string_view help, auto& to) {
    // The auto parameter lets fields of different types share this helper: duration is a double
    // while its option takes whole numbers, and the cast follows the type of the field. The
    // handler refers to the field itself, so it stays usable after this helper has returned.
    return tools::Option{.name = name,
                         .kind = OptionKind::Whole,
                         .min = INT_MIN,
                         .max = INT_MAX,
                         .help = help,
                         .apply = [&to](const OptionValue& v, std::string&) {
                           to = static_cast<std::remove_reference_t<decltype(to)>>(v.whole);
                           return true;
                         }};
  };
  // Inside this function the name hides the text-reading function decimal above, which main passes
  // to the parser.
  const auto decimal = [](std::string_view name, double min, double max, std::string_view help, double& to) {
    return tools::Option{.name = name,
                         .kind = OptionKind::Decimal,
                         .min = min,
                         .max = max,
                         .help = help,
                         .apply = [&to](const OptionValue& v, std::string&) {
                           to = v.number;
                           return true;
                         }};
  };
  elmsim::ElmFaults& f = c.faults;
  return {
      whole("--delay", "  --delay MS        wait before every answer (default 0)\n", f.delayMs),
      {.name = "--silent", .help = "  --silent          never answer\n", .apply = tools::setFlag(f.silent)},
      whole("--drop", "  --drop N          no answer to every N-th mode 01 request\n", f.dropEvery),
      whole("--wrong-code", "  --wrong-code N    answer every N-th mode 01 request for the next code\n",
            f.wrongCodeEvery),
      whole("--split", "  --split N         send answers in pieces of N bytes\n", f.splitBytes),
      whole("--split-gap", "  --split-gap MS    time between two pieces (default 50)\n", f.splitGapMs),
      whole("--garbage", "  --garbage P       replace P percent of the answers by random bytes\n", f.garbagePercent),
      {.name = "--no-count",
       .help = "  --no-count        answer \"?\" to requests with the response-count digit (01 0C 1),\n"
               "                    as many clones do\n",
       .apply = tools::setFlag(f.noCount)},
      {.name = "--bus-wait",
       .help = "  --bus-wait        after a request without that digit, wait the time-out (AT ST)\n"
               "                    for more ECUs before answering, as a real adapter does\n",
       .apply = tools::setFlag(f.busWait)},
      whole("--seed", "  --seed N          for the garbage (default 1)\n", f.seed),
      {.name = "--link",
       .kind = OptionKind::Text,
       .help = "  --link PATH       also make PATH a symbolic link to the pseudo-terminal\n",
       .apply = tools::keepText(c.linkPath)},
      whole("--duration", "  --duration S      stop after S seconds (default: run until interrupted)\n", c.duration),
      {.name = "--speed-ramp",
       .kind = OptionKind::Decimal,
       .min = 0.1,
       .max = 1000,
       .help = "  --speed-ramp KMH_PER_S\n"
               "                    the vehicle speed (01 0D) is 0 until --ramp-start, then rises\n"
               "                    by KMH_PER_S every second up to --ramp-top, and stays there\n",
       .apply =
           [&c](const OptionValue& v, std::string&) {
             // Only this option switches the ramp on. --ramp-start and --ramp-top given alone
             // change their numbers but leave the scripted speed in use.
             c.ramp.kmhPerSecond = v.number;
             c.ramp.enabled = true;
             return true;
           }},
      decimal("--ramp-start", 0, 86400, "  --ramp-start S    seconds after the start of the simulator (default 2)\n",
              c.ramp.startSeconds),
      decimal("--ramp-top", 1, 255, "  --ramp-top KMH    (default 200)\n", c.ramp.topKmh),
      {.name = "--quiet",
       .help = "  --quiet           do not log the commands on stderr\n",
       .apply = tools::setFlag(c.log.quiet)},
  };
}

}  // namespace

int main(int argc, char** argv) {
  CommandLine c;
  const std::vector<tools::Option> table = optionTable(c);
  tools::CommandLineRules rules;
  rules.missingIsBadValue = true;
  // These two readers decide what counts as a number at all; the limits come from the min and max
  // of each table entry.
  rules.readWhole = number;
  rules.readDecimal = decimal;
  rules.missingValue = rules.unknown;
  rules.badNumber = [](const tools::Option& o) {
    char text[160];
    // An option name is a view with no promised terminator, so it is printed with an explicit
    // length, and printf wants that length as an int. snprintf cuts the text at the buffer size.
    if (o.kind == tools::OptionKind::Whole)
      std::snprintf(text, sizeof text, "%.*s needs a whole number up to %d", static_cast<int>(o.name.size()),
                    o.name.data(), INT_MAX);
    else
      std::snprintf(text, sizeof text, "%.*s needs a number from %g to %g", static_cast<int>(o.name.size()),
                    o.name.data(), o.min, o.max);
    return std::string(text);
  };
  const tools::ParsedCommandLine parsed = tools::parseCommandLine(argc, argv, table, rules);
  if (const auto answered = tools::answerHelpOrVersion(
          parsed, [&] { usage(stdout, table); }, "kartivo-elm-sim"))
    return *answered;
  if (parsed.outcome == tools::ParsedCommandLine::Error) {
    std::fprintf(stderr, "kartivo-elm-sim: %s\n", parsed.message.c_str());
    // A bad value gets just its message, while other errors also print the option list. Status 2
    // stands for a refused command line, 1 for a pseudo-terminal or link that could not be made.
    if (parsed.error != tools::ArgumentError::BadValue) usage(stderr, table);
    return 2;
  }
  const elmsim::ElmFaults& faults = c.faults;
  const elmsim::SpeedRamp& ramp = c.ramp;
  const std::string& linkPath = c.linkPath;
  const double duration = c.duration;
  LogContext& log = c.log;
  // Checked before the pseudo-terminal is opened and the link touched, so refused settings leave
  // nothing behind.
  if (std::string problem = elmsim::validateFaults(faults); !problem.empty()) {
    std::fprintf(stderr, "kartivo-elm-sim: %s\n", problem.c_str());
    return 2;
  }

  elmsim::CElmPty pty;
  std::string error;
  if (!pty.open(error)) {
    std::fprintf(stderr, "kartivo-elm-sim: %s\n", error.c_str());
    return 1;
  }
  // symlink fails when the name already exists, for instance as a link left by a killed run, so
  // the name is removed first. The result of unlink is ignored because having nothing to remove is
  // the usual case; a real obstacle shows up in symlink.
  if (!linkPath.empty()) {
    ::unlink(linkPath.c_str());
    if (::symlink(pty.slaveName().c_str(), linkPath.c_str()) != 0) {
      std::fprintf(stderr, "kartivo-elm-sim: cannot link %s: %s\n", linkPath.c_str(), std::strerror(errno));
      return 1;
    }
  }
  // Printed once the terminal is open and the link exists, so a program that waits for this line
  // can use either path.
  std::fprintf(stderr, "pty: %s\n", pty.slaveName().c_str());
  std::fflush(stderr);

  // From here on an interrupt only sets the flag, so main can go on to remove the link once serve
  // returns. With the default action the process would end on the spot and leave the link behind.
  std::signal(SIGINT, onSignal);
  std::signal(SIGTERM, onSignal);
  elmsim::CElmSimulator sim(faults);
  // The simulator is handed a pointer to the log settings inside c, which is declared earlier and
  // therefore outlives it.
  sim.setLogger(logCommand, &log);
  sim.setSpeedRamp(ramp);
  elmsim::serve(pty, sim, &stopRequested, duration);
  if (!linkPath.empty()) ::unlink(linkPath.c_str());
  return 0;
}
