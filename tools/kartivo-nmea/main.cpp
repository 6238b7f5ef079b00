// kartivo-nmea: shows what a GPS receiver sends, one line per RMC sentence, and what it
// sent in sum (--summary, and after a port run).
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "common/numtext.h"
#include "fix_line.h"
#include "gps/gpsd_source.h"
#include "gps/nmea_parser.h"
#include "gps/serial_port.h"
#include "gps/ublox.h"
#include "option_table.h"
#include "platform/message_box.h"
#include "receiver_summary.h"

namespace {

// main() puts the help of the option table between this text and usageEnd, so each option's help
// stays next to the code that parses it.
const char* const usageIntro =
    "Usage: kartivo-nmea [FILE]\n"
    "       kartivo-nmea --port N|PATH|gpsd://HOST[:PORT] [--baud B]\n"
    "       kartivo-nmea --port N|PATH --ublox-rate 1|5|10|25 [--ublox-baud B] [--baud B]\n"
    "       either form with [--summary] [--count N] [--seconds S]\n"
    "Reads NMEA 0183 from FILE (standard input without FILE), or from a serial port, and\n"
    "prints one line for every RMC sentence, with the values in force when it was decoded:\n"
    "  UTC time of the GGA position hh:mm:ss.cc; latitude; longitude (degrees, %.6f);\n"
    "  altitude (m, %.2f); RMC speed (km/h, %.2f); satellites used (GSA);\n"
    "  planar X; Y (metres, %f)\n"
    "fields separated by ';'. GGA, GSA and RMC sentences are decoded for the talkers GP, GL,\n"
    "GA, GB, BD, GQ, QZ, GI and GN; the satellites of consecutive GSA sentences add up.\n";
const char* const usageEnd =
    "  --help         this text\n"
    "  --version      the version\n"
    "Ctrl-C ends a run that prints the summary, and prints it.\n";

using SteadyClock = std::chrono::steady_clock;

// What the command line asked for. The table from optionTable() writes into these fields through
// references, so the object has to outlive the table.
struct Options {
  const char* path = nullptr;
  std::string port;
  bool usePort = false;
  long baud = 9600;
  long ubloxRate = 0;  // 0: no set-up
  long ubloxBaud = 0;
  // The read loops work on a copy that they count down to 0; a negative value is never reduced, so
  // it cannot end them.
  long count = -1;  // no limit
  bool summary = false;
  // An absolute time, fixed while the options are parsed: opening the port already counts against
  // --seconds. Empty means no time limit.
  std::optional<SteadyClock::time_point> deadline;
};

// The handler does nothing but set this flag. volatile makes the loops read it afresh on every
// pass, and sig_atomic_t is written in one piece.
volatile sig_atomic_t stopRequested = 0;

void requestStop(int) { stopRequested = 1; }

// Ctrl-C and SIGTERM end the run (the loops see the flag, a blocked read returns EINTR).
void stopOnSignals() {
  struct sigaction action = {};
  action.sa_handler = requestStop;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

// Standard output is flushed first, so that on a terminal showing both streams the summary comes
// after the last fix line.
void printSummary(const ReceiverSummary& summary, double wallSeconds) {
  std::fflush(stdout);
  const std::string text = summary.text(wallSeconds);
  std::fwrite(text.data(), 1, text.size(), stderr);
}

int usageError(const std::string& message, const std::string& usage) {
  std::fprintf(stderr, "kartivo-nmea: %s\n%s", message.c_str(), usage.c_str());
  return 2;
}

// Standard output took every line so far; otherwise says so (status 1 follows).
bool outputWritten() {
  // fflush() pushes out what is still buffered; ferror() also catches a write that failed earlier,
  // because the stream's error flag stays set.
  if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return true;
  std::fprintf(stderr, "kartivo-nmea: cannot write to standard output: %s\n", std::strerror(errno));
  return false;
}

// Takes digits only, so "+5", " 5" and "5.0" are refused before any conversion. "0" is converted
// and stored in `value`, yet gives false: callers must go by the result, not by the stored number.
bool positiveInteger(const std::string& text, long& value) {
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return false;
  value = kartivo::textToLong(text.c_str());
  return value > 0;
}

// Feeds the bytes one by one (the summary watches every sentence) and prints a line at
// every new RMC sentence: the fix the lap timer gets (its RMC position when that is newer
// than the GGA's). Returns the number of lines printed, at most `room` (no limit when
// negative).
long feed(CNmeaParser& parser, ReceiverSummary& summary, const std::uint8_t* bytes, long size, long room) {
  long printed = 0;
  // The room is tested before each byte. With room 1 and two RMC sentences in the chunk, feeding
  // stops at the byte that completes the first; the rest reaches neither the parser nor the
  // summary.
  for (long i = 0; i < size && (room < 0 || printed < room); ++i) {
    // One byte can complete a sentence, so comparing the count before and after it tells exactly
    // when a new RMC has been decoded.
    const std::int32_t before = parser.fix.rmcCount;
    parser.feed(&bytes[i], 1);
    summary.watch(parser);
    if (parser.fix.rmcCount != before) {
      std::string line = fixLine(parser.epochFix());
      line += '\n';
      std::fwrite(line.data(), 1, line.size(), stdout);
      ++printed;
    }
  }
  return printed;
}

bool timeIsUp(const Options& o) { return o.deadline && SteadyClock::now() >= *o.deadline; }

// Gives setUbloxRate() its time and its pauses from the steady clock, so that a change of the
// system time cannot distort a measured rate.
class SteadyUbloxClock : public UbloxClock {
 public:
  double now() override { return std::chrono::duration<double>(SteadyClock::now().time_since_epoch()).count(); }
  void sleep(double seconds) override { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); }
};

// --ublox-rate: the set-up's steps on standard error, its result on standard output.
int setUblox(const Options& o, GpsByteSource& port) {
  SteadyUbloxClock clock;
  UbloxRequest request;
  request.rateHz = static_cast<int>(o.ubloxRate);
  request.baud = static_cast<int>(o.ubloxBaud);
  // The set-up uses this callback to go on at another baud rate. The same port object is closed
  // and opened again, so the reference it holds stays good.
  const UbloxOutcome outcome = setUbloxRate(port, clock, request, [&](int baud) {
    port.close();
    return port.open(o.port, baud, false);
  });
  for (const std::string& step : outcome.steps) std::fprintf(stderr, "kartivo-nmea: %s\n", step.c_str());
  std::printf("%s\n", outcome.text.c_str());
  // A result that could not be printed counts as a failure, even when the rate was applied.
  if (!outputWritten()) return 1;
  return outcome.result == UbloxOutcome::Applied ? 0 : 1;
}

int readPort(const Options& o) {
  platform::PrintingMessageBox messages(stderr);
  CSerialPort serial(&messages);
  CGpsdSource gpsd(&messages);
  // Both sources are built but only the chosen one is opened. The cast gives the two branches a
  // common type, so the reference binds to the object itself and the code below need not know
  // which it is.
  GpsByteSource& port = isGpsdPortText(o.port) ? static_cast<GpsByteSource&>(gpsd) : serial;
  if (!port.open(o.port, static_cast<int>(o.baud), false)) return 1;
  // The set-up replaces the normal run: no fix lines and no summary follow it.
  if (o.ubloxRate > 0) return setUblox(o, port);
  // The receiver check: a port run ends with the summary, unless it was asked for a number
  // of lines only.
  const bool summarise = o.summary || o.count < 0;
  // Without a summary the signals keep their default action, and Ctrl-C simply ends the process.
  if (summarise) stopOnSignals();
  const auto started = SteadyClock::now();
  const auto wallSeconds = [&] { return std::chrono::duration<double>(SteadyClock::now() - started).count(); };
  CNmeaParser parser;
  ReceiverSummary summary;
  long left = o.count;
  std::uint8_t chunk[255];  // what the 10 ms timer reads at most
  while (left != 0 && !timeIsUp(o) && !stopRequested) {
    const int n = port.read(chunk, sizeof chunk);
    if (n > 0) {
      // `left` is the room for lines: with 3 left, at most 3 are printed from this chunk, and the
      // loop ends when it reaches 0. A negative value means no limit and is passed on unchanged.
      const long printed = feed(parser, summary, chunk, n, left);
      if (left > 0) left -= printed;
      // Flushing after each batch shows the lines at once to a program reading a pipe, and ends
      // the run when nobody takes them any more.
      if (printed && !outputWritten()) return 1;
    } else if (port.lost()) {
      // Reached only when a read brought no bytes, so whatever came in before the loss has already
      // been printed and counted.
      std::fprintf(stderr, "kartivo-nmea: %s: the device went away\n", port.name().c_str());
      if (summarise) printSummary(summary, wallSeconds());
      std::fflush(stdout);
      return 1;
    }
    // The pause follows a full chunk too, which limits reading to 255 bytes per 10 ms, about
    // 25,500 bytes a second. A line at 9600 baud with 10 bits to the byte brings about 960.
    if (left != 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (summarise) printSummary(summary, wallSeconds());
  return outputWritten() ? 0 : 1;
}

int readFile(const Options& o) {
  // Descriptor 0 is standard input, kept when no path is given; the close at the end leaves it
  // open.
  int fd = 0;
  if (o.path) {
    fd = ::open(o.path, O_RDONLY);
    if (fd < 0) {
      std::fprintf(stderr, "kartivo-nmea: cannot open %s: %s\n", o.path, std::strerror(errno));
      return 1;
    }
  }
  if (o.summary) stopOnSignals();
  CNmeaParser parser;
  ReceiverSummary summary;
  long left = o.count;
  std::uint8_t chunk[255];
  int status = 0;
  while (left != 0 && !stopRequested) {
    if (o.deadline) {
      // Rounded down to whole milliseconds, so a rest of less than 1 ms already counts as time up.
      const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(*o.deadline - SteadyClock::now()).count();
      if (ms <= 0) break;
      pollfd p{fd, POLLIN, 0};
      // A read from a quiet pipe or terminal could block past the deadline. Polling first limits
      // the wait to the time left, and a result of 0 means that it has run out.
      const int ready = ::poll(&p, 1, static_cast<int>(ms));
      if (ready < 0 && errno == EINTR) continue;  // the loop sees a stop request
      if (ready == 0) break;
    }
    ssize_t n = ::read(fd, chunk, sizeof chunk);
    // A signal interrupted the read before any data came: go back to the loop condition, which
    // tests the stop request.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      std::fprintf(stderr, "kartivo-nmea: read error: %s\n", std::strerror(errno));
      status = 1;
      break;
    }
    if (n == 0) break;
    const long printed = feed(parser, summary, chunk, n, left);
    if (left > 0) left -= printed;
    // Lines from standard input may come live, so they are flushed as they appear. With a named
    // file they may stay buffered, and a write error is then found at the latest by the check
    // before the return.
    if (printed && !o.path && !outputWritten()) {
      status = 1;
      break;
    }
  }
  if (fd > 0) ::close(fd);
  // No wall time is given, as reading a stored file says nothing about the receiver's pace; the
  // rates then rest on the sentences' own time stamps.
  if (o.summary) printSummary(summary, 0);
  if (status == 0 && !outputWritten()) status = 1;
  return status;
}
// Builds one entry per option. The apply functions hold references to `o`, check the text, store
// the value and return false for a value they refuse.
std::vector<tools::Option> optionTable(Options& o) {
  using tools::OptionKind;
  using tools::OptionValue;
  // Makes the apply function for one baud field. The limit INT_MAX matters because readPort() and
  // setUblox() later narrow the value to int.
  const auto baud = [](long& to) {
    return [&to](const OptionValue& v, std::string&) { return positiveInteger(v.text, to) && to <= INT_MAX; };
  };
  return {
      {.name = "--port",
       .kind = OptionKind::Text,
       .help = "  --port N|PATH  read the serial port N (its device from the settings' device table)\n"
               "                 or the device PATH, every 10 ms as the screens do; gpsd://HOST[:PORT]\n"
               "                 reads the NMEA that a gpsd daemon relays (default localhost:2947)\n",
       .apply =
           [&o](const OptionValue& v, std::string&) {
             long number = 0;
             GpsdAddress address;
             // Only checks the form; `number` and `address` are dropped and the text itself is
             // kept for open(). "3" and "/dev/ttyS0" pass, "ttyS0" does not. The test for empty
             // text must come before v.text[0].
             if (isGpsdPortText(v.text) ? !parseGpsdAddress(v.text, address)
                                        : v.text.empty() || (v.text[0] != '/' && !positiveInteger(v.text, number)))
               return false;
             o.port = v.text;
             o.usePort = true;
             return true;
           },
       .badValue = "--port takes a port number, a device path or gpsd://HOST[:PORT]"},
      {.name = "--ublox-rate",
       .kind = OptionKind::Text,
       .help = "  --ublox-rate HZ  sets a u-blox receiver on the port to HZ fixes a second (1, 5, 10\n"
               "                 or 25; GSV off at 25): its generation from MON-VER, then CFG-RATE (up\n"
               "                 to 8) or CFG-VALSET (9, 10), ACK or NAK awaited; then measures the rate\n"
               "                 delivered over 3 s and prints it (\"25.0 Hz\", \"rate not applied:\n"
               "                 1.0 Hz\", \"rate refused: 1.0 Hz\"); exit status 0 only when applied\n",
       .apply =
           [&o](const OptionValue& v, std::string&) {
             return positiveInteger(v.text, o.ubloxRate) &&
                    (o.ubloxRate == 1 || o.ubloxRate == 5 || o.ubloxRate == 10 || o.ubloxRate == 25);
           },
       .badValue = "--ublox-rate takes 1, 5, 10 or 25"},
      {.name = "--ublox-baud",
       .kind = OptionKind::Text,
       .help = "  --ublox-baud B   first moves the receiver's UART1 to B baud (then read at B)\n",
       .apply = baud(o.ubloxBaud),
       .badValue = "--ublox-baud takes a baud rate"},
      {.name = "--baud",
       .kind = OptionKind::Text,
       .help = "  --baud B       baud rate of the port (default 9600)\n",
       .apply = baud(o.baud),
       .badValue = "--baud takes a positive number up to " + std::to_string(INT_MAX)},
      {.name = "--summary",
       .help = "  --summary      at the end, print on standard error the sentences seen per talker and\n"
               "                 type, the checksum failures, the fix rates, the satellites used and a\n"
               "                 hint for each reason nothing would be timed; a port run prints it\n"
               "                 anyway, unless it stops after --count lines\n",
       .apply = tools::setFlag(o.summary)},
      {.name = "--count",
       .kind = OptionKind::Text,
       .help = "  --count N      stop after N lines\n",
       .apply = [&o](const OptionValue& v, std::string&) { return positiveInteger(v.text, o.count); },
       .badValue = "--count takes a positive number"},
      {.name = "--seconds",
       .kind = OptionKind::Text,
       .help = "  --seconds S    stop after S seconds\n",
       .apply =
           [&o](const OptionValue& v, std::string&) {
             // Written as !(seconds > 0) so that a NaN is refused as well. The character test
             // keeps out signs and exponents: "1e3" is refused although it is a number.
             double seconds = kartivo::textToDouble(v.text.c_str());
             if (!(seconds > 0) || v.text.find_first_not_of("0123456789.") != std::string::npos) return false;
             if (seconds > 1e9) seconds = 1e9;  // beyond any session, and within the clock's range
             o.deadline = SteadyClock::now() +
                          std::chrono::duration_cast<SteadyClock::duration>(std::chrono::duration<double>(seconds));
             return true;
           },
       .badValue = "--seconds takes a positive number"},
  };
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  const std::vector<tools::Option> table = optionTable(o);
  const std::string usage = usageIntro + tools::optionsHelp(table) + usageEnd;
  tools::CommandLineRules rules;
  // Called for an argument that is not an option: the first becomes the input file, a second is an
  // error.
  rules.operand = [&o](const char* operand, std::string& error) {
    if (o.path) {
      error = "one file at most";
      return false;
    }
    o.path = operand;
    return true;
  };
  const tools::ParsedCommandLine parsed = tools::parseCommandLine(argc, argv, table, rules);
  // Help and version are answered before errors are looked at and before the options are checked
  // against each other.
  if (const auto answered = tools::answerHelpOrVersion(
          parsed, [&] { std::fputs(usage.c_str(), stdout); }, "kartivo-nmea"))
    return *answered;
  if (parsed.outcome == tools::ParsedCommandLine::Error) return usageError(parsed.message, usage);
  if (o.usePort && o.path) return usageError("a file or a port, not both", usage);
  // Either u-blox option needs a port that can be written to and reopened at another baud rate,
  // which a gpsd address does not offer. This check comes first, so --ublox-baud without a port
  // gets this message and not the next one.
  if ((o.ubloxRate > 0 || o.ubloxBaud > 0) && (!o.usePort || isGpsdPortText(o.port)))
    return usageError("--ublox-rate needs a serial --port", usage);
  if (o.ubloxBaud > 0 && o.ubloxRate == 0) return usageError("--ublox-baud goes with --ublox-rate", usage);
  return o.usePort ? readPort(o) : readFile(o);
}
