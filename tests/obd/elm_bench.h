#pragma once
// The simulated adapter on a real pseudo-terminal, in virtual time: the link under test
// opens the slave side with the real serial code; this clock's sleeps, and pass(), move
// the simulator's time on and let it read the requests and write the answers due.

#include <gtest/gtest.h>

#include <string>

#include "elmsim/elm_pty.h"
#include "elmsim/elm_simulator.h"
#include "platform/clock.h"

class ElmBench : public platform::FakeClock {
 public:
  explicit ElmBench(const elmsim::ElmFaults& faults = {}) : sim(faults) {
    std::string error;
    opened = pty.open(error);
    EXPECT_TRUE(opened) << error;
  }

  const std::string& port() const { return pty.slaveName(); }

  // The simulator takes what the link wrote at the present time, time moves on by `ms`,
  // and the answers due by then are written.
  void pass(std::int64_t ms) {
    pty.pump(sim, seconds());
    advance(ms);
    pty.pump(sim, seconds());
  }
  double seconds() const { return static_cast<double>(now()) / 1000.0; }
  std::int64_t virtualMs() const { return now(); }

  void sleep(std::uint32_t ms) override {
    pty.pump(sim, seconds());
    platform::FakeClock::sleep(ms);
    pty.pump(sim, seconds());
  }

  elmsim::CElmPty pty;
  elmsim::CElmSimulator sim;
  bool opened = false;
};
