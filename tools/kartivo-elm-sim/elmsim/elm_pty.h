#pragma once
// The simulator on a pseudo-terminal: the client opens slaveName() as its serial port;
// pump() moves bytes between the master side and the simulator core.

#include <csignal>
#include <string>

#include "elmsim/elm_simulator.h"

namespace elmsim {

class CElmPty {
 public:
  CElmPty() = default;
  ~CElmPty();
  CElmPty(const CElmPty&) = delete;
  CElmPty& operator=(const CElmPty&) = delete;

  // Opens the pair in raw mode. The slave side stays open here as well, so the pair
  // survives clients closing and reopening it.
  bool open(std::string& error);
  void close();
  const std::string& slaveName() const { return slaveName_; }
  int masterFd() const { return master_; }

  // Reads every byte the client has written, hands it to `sim` at time `now`, and writes
  // what is due by then. Never blocks. Returns the number of bytes written.
  int pump(CElmSimulator& sim, double now);

 private:
  int master_ = -1;
  int slave_ = -1;
  std::string slaveName_;
  std::string unsent_;
};

// Runs the simulator in real time until *stop becomes non-zero, or for `seconds` when
// that is positive. The simulator's clock starts at 0 when this is called.
void serve(CElmPty& pty, CElmSimulator& sim, const volatile std::sig_atomic_t* stop, double seconds);

}  // namespace elmsim
