#pragma once
// A clock that only moves when asked to sleep, and a sink that notes when each write
// happened on it.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "gpssim/output.h"

class FakeClock : public gpssim::Clock {
 public:
  double t = 1000.0;
  int sleeps = 0;
  double now() override { return t; }
  void sleepUntil(double seconds) override {
    ++sleeps;
    if (seconds > t) t = seconds;
  }
};

class RecordingSink : public gpssim::ByteSink {
 public:
  explicit RecordingSink(FakeClock& clock) : clock_(clock) {}
  bool write(std::string_view bytes, std::string&) override {
    writes.emplace_back(clock_.t, std::string(bytes));
    return true;
  }
  std::string all() const {
    std::string s;
    for (const auto& w : writes) s += w.second;
    return s;
  }
  std::vector<std::pair<double, std::string>> writes;

 private:
  FakeClock& clock_;
};
