/*
 * Plays the adapter as a queue of timed answers. receive collects bytes up to a carriage return,
 * answer builds the reply and applies the faults that change its content, and schedule cuts it
 * into pieces with due times. takeDue then releases them by the caller's clock. Echo, line feeds
 * and time-out are state that AT commands change for later replies, and the request counter
 * decides which mode 01 requests are dropped or answered wrongly.
 */
#include "elmsim/elm_simulator.h"

#include <algorithm>
#include <cmath>

#include <cctype>
#include <cstdio>
#include <vector>

#include "elmsim/engine.h"

namespace elmsim {

namespace {

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool allHex(const std::string& s) {
  for (char c : s)
    if (hexValue(c) < 0) return false;
  return !s.empty();
}

// A positive mode 01 reply, with a space after each byte, the last included: code 0x0D with data
// 0x50 gives "41 0D 50 ".
std::string dataLine(std::uint8_t code, const std::vector<std::uint8_t>& data) {
  char pair[8];
  std::snprintf(pair, sizeof pair, "41 %02X ", code);
  std::string text = pair;
  for (std::uint8_t b : data) {
    std::snprintf(pair, sizeof pair, "%02X ", b);
    text += pair;
  }
  return text;
}

}  // namespace

// Returns the first problem found. The simulator takes its faults as given, so callers run this
// check themselves.
std::string validateFaults(const ElmFaults& f) {
  if (f.delayMs < 0 || f.delayMs > 60000) return "delay must be 0 to 60000 ms";
  if (f.dropEvery < 0) return "drop must be 0 or more";
  if (f.wrongCodeEvery < 0) return "wrong-code must be 0 or more";
  if (f.splitBytes < 0 || f.splitBytes > 255) return "split must be 0 to 255 bytes";
  if (f.splitGapMs < 0 || f.splitGapMs > 60000) return "split-gap must be 0 to 60000 ms";
  if (f.garbagePercent < 0 || f.garbagePercent > 100) return "garbage must be 0 to 100 percent";
  return {};
}

CElmSimulator::CElmSimulator(const ElmFaults& faults) : faults_(faults), random_(faults.seed) {}

// Puts back only what AT commands change; queued pieces, the request count, fixed data and the
// ramp stay. 0x32 is 50 units of 4 ms, or 200 ms.
void CElmSimulator::reset() {
  echo_ = true;
  lineFeeds_ = true;
  timeout_ = 0x32;
}

void CElmSimulator::receive(const char* bytes, std::size_t count, double now) {
  for (std::size_t i = 0; i < count; ++i) {
    char c = bytes[i];
    if (c != '\r') {
      // Characters past 256 are dropped, which bounds the line when no carriage return comes; the
      // command is still answered from what was kept.
      if (line_.size() < 256) line_ += c;
      continue;
    }
    std::string raw;
    raw.swap(line_);
    bool send = true;
    // Runs even when the adapter is silent, so state, counters and the log move on although
    // nothing is sent.
    std::string text = answer(raw, now, send);
    if (logger_) logger_(loggerContext_, raw, send ? text : std::string("(no answer)"));
    if (send && !faults_.silent) schedule(text, now);
  }
}

std::string CElmSimulator::answer(const std::string& raw, double now, bool& send) {
  lastCommand_ = raw;
  commands_.push_back(raw);
  extraDelayMs_ = 0;
  std::string cmd;
  for (char c : raw)
    if (c != ' ' && c != '\n' && c != '\t') cmd += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));

  // Built before the command acts, so ATE0 is itself still echoed and the echo stops with the next
  // command.
  std::string text = echo_ ? raw + eol() : std::string();
  if (cmd.empty()) return text + ">";

  std::string body;
  if (cmd.rfind("AT", 0) == 0) {
    std::string at = cmd.substr(2);
    if (at == "Z") {
      reset();
      body = Banner;
    } else if (at == "WS" || at == "D") {
      reset();
      body = "OK";
    } else if (at == "I") {
      body = Banner;
    } else if (at == "@1") {
      body = "Kartivo ELM327 simulator";
    } else if (at == "E0" || at == "E1") {
      echo_ = at[1] == '1';
      body = "OK";
    } else if (at == "L0" || at == "L1") {
      lineFeeds_ = at[1] == '1';
      body = "OK";
    } else if (at.rfind("ST", 0) == 0 && at.size() >= 3 && at.size() <= 4 && allHex(at.substr(2))) {
      timeout_ = static_cast<int>(std::stoi(at.substr(2), nullptr, 16));
      // Accepted without effect: replies keep their spaces and have no headers. The protocol digit
      // follows "SP" or "SPA", so "SP6" and "SPA6" pass, while "SPA" alone has no digit left and
      // gets "?".
      body = "OK";
    } else if (at == "H0" || at == "H1" || at == "S0" || at == "S1" ||
               ((at.rfind("SPA", 0) == 0 || at.rfind("SP", 0) == 0) && at.size() <= 4 && at.size() >= 3 &&
                allHex(at.substr(at[2] == 'A' ? 3 : 2)))) {
      body = "OK";
    } else {
      body = "?";
    }
  } else if (!allHex(cmd) || cmd.size() < 2) {
    body = "?";
  } else if (cmd.substr(0, 2) != "01") {
    body = "NO DATA";
  } else if ((cmd.size() != 4 && cmd.size() != 5) || (cmd.size() == 5 && faults_.noCount)) {
    body = "?";
  } else {
    // A fifth digit gives the expected number of responses, so only the four-digit form waits. At
    // the default time-out that adds 50 * 4 = 200 ms.
    if (cmd.size() == 4 && faults_.busWait) extraDelayMs_ = timeout_ * 4.0;
    ++requests_;
    auto code = static_cast<std::uint8_t>(std::stoi(cmd.substr(2, 2), nullptr, 16));
    // With dropEvery 3, requests 3 and 6 get nothing, not even the echo or the prompt. A drop wins
    // when a wrong code falls on the same request.
    if (faults_.dropEvery > 0 && requests_ % faults_.dropEvery == 0) {
      send = false;
      return {};
    }
    // The lookups below use the shifted code: 0x0D is answered as 0x0E, and 0xFF wraps to 0x00. If
    // nothing supplies data for it, a single zero byte is sent, so the client sees a wrong code
    // and not NO DATA.
    if (faults_.wrongCodeEvery > 0 && requests_ % faults_.wrongCodeEvery == 0)
      code = static_cast<std::uint8_t>(code + 1);
    std::vector<std::uint8_t> data;
    // Fixed data comes before the ramp, and the ramp before the engine.
    if (auto f = fixed_.find(code); f != fixed_.end())
      body = dataLine(code, f->second);
    else if (code == 0x0D && ramp_.enabled)
      body = dataLine(code, {static_cast<std::uint8_t>(std::clamp(std::floor(rampSpeedAt(ramp_, now)), 0.0, 255.0))});
    else if (engineAnswer(code, now, data))
      body = dataLine(code, data);
    else if (faults_.wrongCodeEvery > 0 && requests_ % faults_.wrongCodeEvery == 0)
      body = dataLine(code, {0x00});
    else
      body = "NO DATA";
  }
  text += body + eol() + eol() + ">";

  // Replaces the whole reply, echo and prompt included, for AT commands too; an empty command
  // returned earlier and is spared. The seeded generator makes a run repeatable.
  if (faults_.garbagePercent > 0 && static_cast<int>(random_() % 100) < faults_.garbagePercent) {
    static const char Alphabet[] = "0123456789ABCDEF >\r\n?.:\x01\x7f\xff\x00";
    std::size_t length = 1 + random_() % 40;
    text.clear();
    // The size less one leaves out the literal's own terminator but keeps the zero byte written in
    // it.
    for (std::size_t i = 0; i < length; ++i) text += Alphabet[random_() % (sizeof Alphabet - 1)];
  }
  return text;
}

void CElmSimulator::schedule(const std::string& text, double now) {
  double due = now + (faults_.delayMs + extraDelayMs_) / 1000.0;
  extraDelayMs_ = 0;
  if (faults_.splitBytes <= 0) {
    pending_.push_back({due, text});
    return;
  }
  // Ten bytes with splitBytes 4 and a 50 ms gap leave as 4, 4 and 2 bytes, at 0, 50 and 100 ms
  // after the first due time.
  for (std::size_t pos = 0; pos < text.size(); pos += static_cast<std::size_t>(faults_.splitBytes)) {
    pending_.push_back({due, text.substr(pos, static_cast<std::size_t>(faults_.splitBytes))});
    due += faults_.splitGapMs / 1000.0;
  }
}

std::string CElmSimulator::takeDue(double now) {
  // The 1e-9 s margin lets a piece go when rounding puts its due time just past the time asked
  // for.
  std::string out;
  // Pieces leave in order: a later answer never overtakes an earlier one.
  while (!pending_.empty() && pending_.front().due <= now + 1e-9) {
    out += pending_.front().bytes;
    pending_.pop_front();
  }
  return out;
}

// Looks at the front piece only, since that one holds back those behind it. The time may already
// be past.
double CElmSimulator::nextDue() const { return pending_.empty() ? -1 : pending_.front().due; }

}  // namespace elmsim
