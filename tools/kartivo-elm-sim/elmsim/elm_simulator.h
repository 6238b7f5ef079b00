#pragma once
// An ELM327 adapter in front of the scripted engine: takes the bytes a client writes,
// answers the commands the link uses, and hands out the answer bytes when they are due.
// Time is given by the caller (seconds), so the same core runs in real time on a
// pseudo-terminal and in virtual time inside tests.
//
// Commands end with a carriage return; spaces and line feeds are ignored, upper and
// lower case alike. Known: ATZ and AT WS (banner / OK), AT E0/E1, AT L0/L1, AT ST hh,
// AT H0/H1, AT SP h, AT D, AT I, and mode 01 requests "01 cc". Mode 01 codes the engine
// lacks answer NO DATA, anything else "?". Every answer ends with the '>' prompt.

#include <cstdint>
#include <deque>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "elmsim/engine.h"

namespace elmsim {

constexpr const char* Banner = "ELM327 v1.5";

struct ElmFaults {
  double delayMs = 0;      // before the first byte of every answer
  bool silent = false;     // never answer anything
  int dropEvery = 0;       // no answer at all to every n-th mode 01 request (0: never)
  int wrongCodeEvery = 0;  // every n-th mode 01 request is answered for the next code
  int splitBytes = 0;      // answers cut into pieces of this many bytes (0: whole)
  double splitGapMs = 50;  // between two pieces
  int garbagePercent = 0;  // chance that an answer is replaced by random bytes
  bool noCount = false;    // a clone: a request with the response-count digit gets "?"
  bool busWait = false;    // after a request without the digit, waits its time-out (AT ST)
                           // for more ECUs before answering, as a real adapter does
  std::uint32_t seed = 1;
};

// Checks the fault options: empty when usable, else what is wrong.
std::string validateFaults(const ElmFaults& faults);

class CElmSimulator {
 public:
  explicit CElmSimulator(const ElmFaults& faults = {});
  // Changes the faults from the next command on.
  void setFaults(const ElmFaults& faults) { faults_ = faults; }
  const ElmFaults& faults() const { return faults_; }

  // Bytes from the client at time `now` (seconds since the start).
  void receive(const char* bytes, std::size_t count, double now);

  // The answer bytes due by `now`, in order; each piece is given once.
  std::string takeDue(double now);
  // Time of the next piece not yet due, or a negative value when none waits.
  double nextDue() const;

  // Adapter state, for tests and the log.
  bool echo() const { return echo_; }
  bool lineFeeds() const { return lineFeeds_; }
  int timeoutValue() const { return timeout_; }                    // AT ST, units of 4 ms
  int requestCount() const { return requests_; }                   // mode 01 requests seen
  const std::string& lastCommand() const { return lastCommand_; }  // as received, without the CR
  // Every complete command received, as received, without the CR.
  const std::vector<std::string>& commands() const { return commands_; }

  // The vehicle speed (code 0x0D) follows the ramp instead of the script.
  void setSpeedRamp(const SpeedRamp& ramp) { ramp_ = ramp; }
  const SpeedRamp& speedRamp() const { return ramp_; }

  // Answers mode 01 requests for `code` with these data bytes instead of the engine's.
  void setFixedData(std::uint8_t code, std::vector<std::uint8_t> data) { fixed_[code] = std::move(data); }

  // Called for every complete command with its answer (for the tool's log).
  void setLogger(void (*logger)(void* context, const std::string& command, const std::string& answer), void* context) {
    logger_ = logger;
    loggerContext_ = context;
  }

 private:
  std::string answer(const std::string& raw, double now, bool& send);
  double extraDelayMs_ = 0;  // for the answer being built
  std::string eol() const { return lineFeeds_ ? "\r\n" : "\r"; }
  void reset();
  void schedule(const std::string& text, double now);

  struct Piece {
    double due;
    std::string bytes;
  };

  ElmFaults faults_;
  std::mt19937 random_;
  std::string line_;
  std::deque<Piece> pending_;
  bool echo_ = true;
  bool lineFeeds_ = true;
  int timeout_ = 0x32;
  int requests_ = 0;
  std::string lastCommand_;
  std::vector<std::string> commands_;
  std::map<std::uint8_t, std::vector<std::uint8_t>> fixed_;
  SpeedRamp ramp_;
  void (*logger_)(void*, const std::string&, const std::string&) = nullptr;
  void* loggerContext_ = nullptr;
};

}  // namespace elmsim
