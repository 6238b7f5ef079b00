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
#include <string>

#include "elmsim/elm_pty.h"
#include "elmsim/elm_simulator.h"
#include "kartivo_version.h"

namespace {

volatile std::sig_atomic_t stopRequested = 0;
void onSignal(int) { stopRequested = 1; }

void usage(std::FILE* out) {
  std::fputs(
      "Usage: kartivo-elm-sim [options]\n"
      "An ELM327 adapter on a pseudo-terminal; its path is printed as \"pty: PATH\" on stderr.\n"
      "  --delay MS        wait before every answer (default 0)\n"
      "  --silent          never answer\n"
      "  --drop N          no answer to every N-th mode 01 request\n"
      "  --wrong-code N    answer every N-th mode 01 request for the next code\n"
      "  --split N         send answers in pieces of N bytes\n"
      "  --split-gap MS    time between two pieces (default 50)\n"
      "  --garbage P       replace P percent of the answers by random bytes\n"
      "  --no-count        answer \"?\" to requests with the response-count digit (01 0C 1),\n"
      "                    as many clones do\n"
      "  --bus-wait        after a request without that digit, wait the time-out (AT ST)\n"
      "                    for more ECUs before answering, as a real adapter does\n"
      "  --seed N          for the garbage (default 1)\n"
      "  --link PATH       also make PATH a symbolic link to the pseudo-terminal\n"
      "  --duration S      stop after S seconds (default: run until interrupted)\n"
      "  --speed-ramp KMH_PER_S\n"
      "                    the vehicle speed (01 0D) is 0 until --ramp-start, then rises\n"
      "                    by KMH_PER_S every second up to --ramp-top, and stays there\n"
      "  --ramp-start S    seconds after the start of the simulator (default 2)\n"
      "  --ramp-top KMH    (default 200)\n"
      "  --quiet           do not log the commands on stderr\n"
      "  --help            this text\n"
      "  --version         the version\n",
      out);
}

struct LogContext {
  bool quiet = false;
};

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

void logCommand(void* context, const std::string& command, const std::string& answer) {
  if (static_cast<LogContext*>(context)->quiet) return;
  std::fprintf(stderr, "%s -> %s\n", printable(command).c_str(), printable(answer).c_str());
}

// A finite decimal number.
bool decimal(const char* text, double& out) {
  char* end = nullptr;
  const double v = std::strtod(text, &end);
  if (!text[0] || *end || !std::isfinite(v)) return false;
  out = v;
  return true;
}

// A whole number within int, as most options take it.
bool number(const char* text, double& out) {
  char* end = nullptr;
  errno = 0;
  long v = std::strtol(text, &end, 10);
  if (!text[0] || *end || errno == ERANGE || v < INT_MIN || v > INT_MAX) return false;
  out = static_cast<double>(v);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  elmsim::ElmFaults faults;
  elmsim::SpeedRamp ramp;
  std::string linkPath;
  double duration = 0;
  LogContext log;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&](double& out) {
      if (i + 1 >= argc || !number(argv[i + 1], out)) {
        std::fprintf(stderr, "kartivo-elm-sim: %s needs a whole number up to %d\n", a.c_str(), INT_MAX);
        std::exit(2);
      }
      ++i;
    };
    auto decimalValue = [&](double& out, double min, double max) {
      if (i + 1 >= argc || !decimal(argv[i + 1], out) || out < min || out > max) {
        std::fprintf(stderr, "kartivo-elm-sim: %s needs a number from %g to %g\n", a.c_str(), min, max);
        std::exit(2);
      }
      ++i;
    };
    double v = 0;
    if (a == "--help" || a == "-h") {
      usage(stdout);
      return 0;
    } else if (a == "--version") {
      printKartivoVersion("kartivo-elm-sim");
      return 0;
    } else if (a == "--delay") {
      value(faults.delayMs);
    } else if (a == "--no-count") {
      faults.noCount = true;
    } else if (a == "--bus-wait") {
      faults.busWait = true;
    } else if (a == "--silent") {
      faults.silent = true;
    } else if (a == "--drop") {
      value(v);
      faults.dropEvery = static_cast<int>(v);
    } else if (a == "--wrong-code") {
      value(v);
      faults.wrongCodeEvery = static_cast<int>(v);
    } else if (a == "--split") {
      value(v);
      faults.splitBytes = static_cast<int>(v);
    } else if (a == "--split-gap") {
      value(faults.splitGapMs);
    } else if (a == "--garbage") {
      value(v);
      faults.garbagePercent = static_cast<int>(v);
    } else if (a == "--seed") {
      value(v);
      faults.seed = static_cast<std::uint32_t>(v);
    } else if (a == "--duration") {
      value(duration);
    } else if (a == "--link" && i + 1 < argc) {
      linkPath = argv[++i];
    } else if (a == "--speed-ramp") {
      decimalValue(ramp.kmhPerSecond, 0.1, 1000);
      ramp.enabled = true;
    } else if (a == "--ramp-start") {
      decimalValue(ramp.startSeconds, 0, 86400);
    } else if (a == "--ramp-top") {
      decimalValue(ramp.topKmh, 1, 255);
    } else if (a == "--quiet") {
      log.quiet = true;
    } else {
      std::fprintf(stderr, "kartivo-elm-sim: unknown option %s\n", a.c_str());
      usage(stderr);
      return 2;
    }
  }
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
  if (!linkPath.empty()) {
    ::unlink(linkPath.c_str());
    if (::symlink(pty.slaveName().c_str(), linkPath.c_str()) != 0) {
      std::fprintf(stderr, "kartivo-elm-sim: cannot link %s: %s\n", linkPath.c_str(), std::strerror(errno));
      return 1;
    }
  }
  std::fprintf(stderr, "pty: %s\n", pty.slaveName().c_str());
  std::fflush(stderr);

  std::signal(SIGINT, onSignal);
  std::signal(SIGTERM, onSignal);
  elmsim::CElmSimulator sim(faults);
  sim.setLogger(logCommand, &log);
  sim.setSpeedRamp(ramp);
  elmsim::serve(pty, sim, &stopRequested, duration);
  if (!linkPath.empty()) ::unlink(linkPath.c_str());
  return 0;
}
