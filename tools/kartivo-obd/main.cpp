// kartivo-obd: initialises an ELM327 adapter as the OBD link does and polls engine
// parameters, one line per new value on standard output: "0C;Engine RPM;1726.00".
// The initialisation transcript and the warm restarts go to standard error. It gives up
// (exit 1) when the adapter goes away, or when MaxFailedRestarts warm restarts in a row
// brought no valid value: a silent adapter is restarted once an answer is overdue.
// Each answer is taken as it arrives and the next request sent at once; each code goes at
// its own period (the link's channelPeriodMs). At the end the rate each code achieved goes
// to standard error: "0C;Engine RPM;28.4 Hz".

#include <poll.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "common/numtext.h"
#include "option_table.h"
#include "obd/obd_link.h"
#include "platform/clock.h"
#include "platform/message_box.h"

namespace {

// Warm restarts in a row without a valid value in between before giving up.
constexpr int MaxFailedRestarts = 5;
// How long an answer may take beyond the response delay before the exchange counts as
// failed (the adapter's own time-out is at most about one second).
constexpr long AnswerGraceMs = 1000;

// Set by the signal handler and tested by the polling loop, which then leaves by the normal way
// and still prints the rates.
volatile std::sig_atomic_t stopRequested = 0;
void onSignal(int) { stopRequested = 1; }

const char* const usageIntro =
    "Usage: kartivo-obd --port N|PATH [--baud B] [--delay MS] [--pid 0C,0D,...] [--count N]\n"
    "                   [--seconds S]\n"
    "Initialises the ELM327 adapter on the port (transcript on stderr), tries the\n"
    "response-count digit (\"01 0C 1\"), then polls the parameters, each at its own period\n"
    "(engine and vehicle speed, load and throttle as fast as the adapter answers,\n"
    "temperatures once a second, the others four times a second), prints each new value\n"
    "as CODE;LABEL;VALUE, and at the end the rate each code achieved on stderr as\n"
    "CODE;LABEL;RATE Hz.\n";
const char* const usageEnd =
    "  --help         this text\n"
    "  --version      the version\n"
    "Exit status: 0 done or interrupted, 1 the port could not be opened, the adapter\n"
    "went away, or 5 warm restarts in a row brought no valid value (an answer is\n"
    "overdue 1 s after the response delay), 2 bad options.\n"
    "Codes:";

// The code list at the end comes from the link's own parameter walk, so it follows the link's
// table without a second list here.
void usage(std::FILE* out, std::span<const tools::Option> options) {
  std::fputs((usageIntro + tools::optionsHelp(options) + usageEnd).c_str(), out);
  int cursor = 0;
  std::string label;
  std::uint8_t code = 0;
  for (bool more = obdFirstParam(cursor, label, code, false); more;
       more = obdNextParam(cursor, label, code, false, false))
    std::fprintf(out, " %02X %s%s", code, label.c_str(), cursor < ObdFirstExtraCode ? "," : "");
  std::fputs("\n", out);
}

// Replaces the default codes with those of the list, keeping their order and any duplicates. On an
// error the codes read so far stay in `codes`, so the caller must stop on false.
bool parseCodes(const std::string& list, std::vector<std::uint8_t>& codes, std::string& error) {
  codes.clear();
  std::size_t pos = 0;
  // `<=` lets an empty item after a trailing comma be seen: for "0C," the second pass starts at 3,
  // the length of the text, finds an empty item and refuses the list.
  while (pos <= list.size()) {
    std::size_t comma = list.find(',', pos);
    std::string item = list.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos);
    char* end = nullptr;
    unsigned long code = std::strtoul(item.c_str(), &end, 16);
    // *end is not zero when something follows the hexadecimal digits, as in "0G". The range is
    // tested on the full number, before the cast to one byte could cut 10C down to 0C.
    if (item.empty() || *end || code > 0xFF || !obdCodeDecodable(static_cast<unsigned>(code))) {
      error = "not a parameter code with a value: '" + item + "'";
      return false;
    }
    // Tested before the push, so the list never grows beyond what a selection in the link can
    // hold.
    if (codes.size() >= static_cast<std::size_t>(CObdLink::MaxSelected)) {
      error = "at most 50 codes";
      return false;
    }
    codes.push_back(static_cast<std::uint8_t>(code));
    if (comma == std::string::npos) break;
    pos = comma + 1;
  }
  return true;
}

std::string readable(const std::string& transcript) {
  std::string out;
  // One line per answer line, blank lines dropped; bytes that are not printable ASCII
  // (a garbled answer) as \xHH.
  for (char c : transcript) {
    const auto u = static_cast<unsigned char>(c);
    // A run of CR and LF gives one line end, and none at the start: "ELM327\r\r>" becomes
    // "ELM327", a line end, ">" and the final line end.
    if (c == '\r' || c == '\n') {
      if (!out.empty() && out.back() != '\n') out += '\n';
    } else if (u < 0x20 || u >= 0x7F) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", u);
      out += hex;
    } else {
      out += c;
    }
  }
  if (out.empty() || out.back() != '\n') out += '\n';
  return out;
}

// Receives the link's callbacks. It keeps a reference to the link, where it looks up the code and
// the value, and leaves its results in two public fields that the polling loop reads.
class Printer : public ObdPollOwner {
 public:
  explicit Printer(CObdLink& link) : link_(link) {}
  // `index` is the place in the selection, not the parameter code; selectedCodes and values run in
  // parallel.
  void obdNewValue(int index) override {
    std::uint8_t code = link_.selectedCodes[index];
    std::string label;
    CObdLink::paramLabel(code, label, false);
    std::printf("%02X;%s;%s\n", code, label.c_str(), kartivo::formatFixed(link_.values[index], 2).c_str());
    // Each value is flushed so that a reading program gets it at once. The callback cannot return
    // an error, so a failure is kept for the loop, which ends the run.
    if (std::fflush(stdout) != 0) outputFailed = true;
    ++printed;
  }
  void obdStopPolling() override { std::fputs("no valid answer: warm restart\n", stderr); }
  long printed = 0;
  bool outputFailed = false;

 private:
  CObdLink& link_;
};

// Reads whole numbers for the option parser. Text left over, as in "1e3", is refused and `value`
// is then not touched. A number too large for long becomes the largest long, which lies above
// every maximum in the table.
bool strtolNumber(const std::string& text, long long& value) {
  char* end = nullptr;
  const long v = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end) return false;
  value = v;
  return true;
}

struct CommandLine {
  std::string port;
  // A count or seconds of 0 means no limit. It cannot be typed, since both options start at 1.
  long baud = 9600, delay = 100, count = 0, seconds = 0;
  std::vector<std::uint8_t> codes{0x0C, 0x0D};
};

std::vector<tools::Option> optionTable(CommandLine& c) {
  using tools::OptionKind;
  using tools::OptionValue;
  // Makes the apply function that stores a whole number in the given field. It needs no check of
  // its own, as each entry that uses it states its min and max.
  const auto whole = [](long& to) {
    return [&to](const OptionValue& v, std::string&) {
      to = static_cast<long>(v.whole);
      return true;
    };
  };
  return {
      {.name = "--port",
       .kind = OptionKind::Text,
       .help = "  --port N|PATH  port number (device table) or device path\n",
       .apply = tools::keepText(c.port)},
      {.name = "--baud",
       .kind = OptionKind::Whole,
       .min = 1,
       .max = 4000000,
       .help = "  --baud B       baud rate (default 9600)\n",
       .apply = whole(c.baud),
       .badValue = "--baud needs a baud rate from 1 to 4000000"},
      {.name = "--delay",
       .kind = OptionKind::Whole,
       .min = 1,
       .max = 60000,
       .help = "  --delay MS     response delay and polling period (default 100)\n",
       .apply = whole(c.delay),
       .badValue = "--delay needs 1 to 60000 ms"},
      {.name = "--pid",
       .kind = OptionKind::Text,
       .help = "  --pid LIST     hexadecimal codes, comma separated (default 0C,0D)\n",
       .apply = [&c](const OptionValue& v, std::string& error) { return parseCodes(v.text, c.codes, error); }},
      {.name = "--count",
       .kind = OptionKind::Whole,
       .min = 1,
       .max = 1000000000,
       .help = "  --count N      stop after N values (default: until interrupted)\n",
       .apply = whole(c.count),
       .badValue = "--count needs a positive number"},
      {.name = "--seconds",
       .kind = OptionKind::Whole,
       .min = 1,
       .max = 86400,
       .help = "  --seconds S    stop after S seconds of polling\n",
       .apply = whole(c.seconds),
       .badValue = "--seconds needs 1 to 86400"},
  };
}

}  // namespace

int main(int argc, char** argv) {
  // Must stay alive as long as the table, whose apply functions write into it.
  CommandLine c;
  const std::vector<tools::Option> table = optionTable(c);
  tools::CommandLineRules rules;
  rules.readWhole = strtolNumber;
  rules.unknown = [](const std::string& name) { return "unknown or incomplete option " + name; };
  rules.missingValue = rules.unknown;
  const tools::ParsedCommandLine parsed = tools::parseCommandLine(argc, argv, table, rules);
  if (const auto answered = tools::answerHelpOrVersion(
          parsed, [&] { usage(stdout, table); }, "kartivo-obd"))
    return *answered;
  if (parsed.outcome == tools::ParsedCommandLine::Error) {
    std::fprintf(stderr, "kartivo-obd: %s\n", parsed.message.c_str());
    usage(stderr, table);
    return 2;
  }
  const std::string& port = c.port;
  const long baud = c.baud, delay = c.delay, count = c.count, seconds = c.seconds;
  const std::vector<std::uint8_t>& codes = c.codes;
  if (port.empty()) {
    std::fputs("kartivo-obd: --port is required\n", stderr);
    usage(stderr, table);
    return 2;
  }

  platform::PrintingMessageBox messages;
  CObdLink link;
  link.setMessageBoxes(&messages);
  if (!link.open(port, static_cast<int>(baud), 0, 8, 0, false)) return 1;
  // Set before the initialisation, so that the first exchanges already use the delay asked for.
  // The option's maximum of 60000 fits the 32-bit field.
  link.responseDelayMs = static_cast<std::int32_t>(delay);
  std::string transcript;
  // An incomplete initialisation does not end the run: an adapter that stays silent is caught
  // later by the count of failed restarts.
  bool ready = link.initialise(transcript);
  std::fputs(readable(transcript).c_str(), stderr);
  if (!ready) std::fputs("kartivo-obd: the adapter did not answer every initialisation step; polling anyway\n", stderr);
  std::fputs(link.probeResponseCount() ? "response-count digit: taken\n"
                                       : "response-count digit: refused, plain requests\n",
             stderr);

  link.setSelection(codes.data(), static_cast<int>(codes.size()));
  Printer printer(link);
  link.setOwner(&printer);
  // Installed only now: during the opening and the initialisation, Ctrl-C still ends the process
  // at once by the default action.
  std::signal(SIGINT, onSignal);
  std::signal(SIGTERM, onSignal);
  platform::Clock& clock = platform::clock();
  using Steady = std::chrono::steady_clock;
  // With the default delay of 100 ms an answer is overdue after 1100 ms.
  const auto answerTimeout = std::chrono::milliseconds(delay + AnswerGraceMs);
  // Start of the current wait for an answer. It is renewed by each tick that brought something
  // about and left alone by one that returned Nothing, so silence adds up.
  Steady::time_point requested = Steady::now();
  int failedRestarts = 0;
  int status = 0;
  const Steady::time_point started = Steady::now();
  Steady::time_point nextTick = started;
  while (!stopRequested && (count == 0 || printer.printed < count) &&
         (seconds == 0 || Steady::now() - started < std::chrono::seconds(seconds))) {
    if (!link.isOpen()) {
      std::fprintf(stderr, "kartivo-obd: %s: the adapter went away\n", link.device.path().c_str());
      status = 1;
      break;
    }
    if (printer.outputFailed) {
      std::fputs("kartivo-obd: cannot write to standard output\n", stderr);
      status = 1;
      break;
    }
    // A tick every response delay (the answer counts of the link), and between ticks each
    // answer as soon as it is there.
    nextTick += std::chrono::milliseconds(delay);
    // Zero or negative when the loop runs late; then it neither polls nor sleeps and goes straight
    // on to the tick.
    const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(nextTick - Steady::now()).count();
    bool answered = false;
    // While an answer is due, poll() wakes as soon as bytes arrive; in other states there is
    // nothing to wait for but the time, so a sleep will do.
    if (wait > 0 && link.pollState == CObdLink::WaitingForAnswer) {
      pollfd p{link.device.fileDescriptor(), POLLIN, 0};
      answered = ::poll(&p, 1, static_cast<int>(wait)) > 0;
      // Takes back the step added above. If the next tick is due at 400 ms and an answer comes at
      // 330, the tick remains due at 400.
      if (answered) nextTick -= std::chrono::milliseconds(delay);  // not a tick
    } else if (wait > 0) {
      clock.sleep(static_cast<std::uint32_t>(wait));
    }
    if (!answered && Steady::now() < nextTick) continue;
    const CObdLink::TickResult tick = link.pollTick();
    // One valid value clears the count, so only restarts in a row add up, whether the link made
    // them itself or this loop did.
    if (tick == CObdLink::TickResult::NewValue) failedRestarts = 0;
    if (tick == CObdLink::TickResult::Restarted) ++failedRestarts;
    if (tick != CObdLink::TickResult::Nothing) requested = Steady::now();
    // isOpen() is asked again because the tick may have found the adapter gone; a restart would
    // then be pointless.
    if (link.pollState == CObdLink::WaitingForAnswer && Steady::now() - requested > answerTimeout && link.isOpen()) {
      std::fprintf(stderr, "no answer within %ld ms: warm restart\n", delay + AnswerGraceMs);
      std::string discarded;
      link.warmRestart(discarded);
      // The request that went unanswered is given up. Left in WaitingForAnswer, the link would go
      // on waiting for its answer instead of sending a new request.
      link.pollState = CObdLink::ReadyToSend;
      // Counted from the end of the restart, so that the time it took is not held against the next
      // answer.
      requested = Steady::now();
      ++failedRestarts;
    }
    // A closed link is left to the check at the top of the loop, which reports that the adapter
    // went away. With the default delay, five overdue answers in a row take at least 5.5 s to get
    // here.
    if (failedRestarts >= MaxFailedRestarts && link.isOpen()) {
      std::fprintf(stderr, "kartivo-obd: no valid answer from the adapter on %s after %d warm restarts\n",
                   link.device.path().c_str(), failedRestarts);
      status = 1;
      break;
    }
  }
  // Every way out of the loop comes through here, so the rates are printed after an error too.
  // They are read before the link is closed.
  for (int i = 0; i < link.selectedCount; ++i) {
    std::string label;
    CObdLink::paramLabel(link.selectedCodes[i], label, false);
    std::fprintf(stderr, "%02X;%s;%s Hz\n", link.selectedCodes[i], label.c_str(),
                 kartivo::formatFixed(link.achievedHz(i), 1).c_str());
  }
  link.close();
  return status;
}
