#pragma once
// Where the simulator's bytes go, and when: file descriptors (standard output, a file, a
// pseudo-terminal) written in real time, faster, or as fast as possible.

#include <string>
#include <string_view>

namespace gpssim {

class ByteSink {
 public:
  virtual ~ByteSink() = default;
  // Writes every byte or fails; `error` tells why.
  virtual bool write(std::string_view bytes, std::string& error) = 0;
};

// Writes to a file descriptor it does not own, retrying short writes and interruptions
// and waiting while a non-blocking descriptor is full.
class FdSink : public ByteSink {
 public:
  FdSink(int fd, std::string name) : fd_(fd), name_(std::move(name)) {}
  bool write(std::string_view bytes, std::string& error) override;

 private:
  int fd_;
  std::string name_;
};

// Seconds on some clock; sleepUntil returns at or after the given time.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual double now() = 0;
  virtual void sleepUntil(double seconds) = 0;
};

// The monotonic clock of the machine.
class SteadyClock : public Clock {
 public:
  double now() override;
  void sleepUntil(double seconds) override;
};

// Writes each piece of output when its time comes: a piece due at t seconds of the
// session goes out t / speed seconds after the first one. Speed 0 never waits.
// A writer that falls behind writes at once and does not try to catch up by skipping.
class PacedWriter {
 public:
  PacedWriter(ByteSink& sink, Clock& clock, double speed) : sink_(sink), clock_(clock), speed_(speed) {}
  bool writeAt(double sessionSeconds, std::string_view bytes, std::string& error);

 private:
  ByteSink& sink_;
  Clock& clock_;
  double speed_;
  bool started_ = false;
  double origin_ = 0;
};

// A pseudo-terminal in raw mode whose slave side stands for a GPS receiver's serial port.
// The slave is kept open here too, so that readers may come and go without the master
// seeing a hang-up and without the raw settings being lost.
class CPseudoTerminal {
 public:
  CPseudoTerminal() = default;
  ~CPseudoTerminal();
  CPseudoTerminal(const CPseudoTerminal&) = delete;
  CPseudoTerminal& operator=(const CPseudoTerminal&) = delete;

  bool open(std::string& error);
  int masterFd() const { return master_; }
  const std::string& slavePath() const { return slavePath_; }
  // Bytes written but not yet read on the slave side.
  int pending() const;
  // Waits until a reader has taken every byte (the queue stays empty for 100 ms), or
  // until it stops taking any for `stallSeconds`.
  void waitDrained(double stallSeconds) const;
  void close();

 private:
  int master_ = -1;
  int slave_ = -1;
  std::string slavePath_;
};

}  // namespace gpssim
