#pragma once
// Every fix a parser completes, kept in order until a step takes them. The screens read
// their port when bytes arrive and step on what was queued; the tools feed whole files the
// same way, so both time the very same fixes, at any receiver rate and any tick rate.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "gps/nmea_parser.h"

class CFixQueue : private FixSink {
 public:
  // Becomes `parser`'s sink for its whole life.
  explicit CFixQueue(CNmeaParser& parser);
  ~CFixQueue() override;
  CFixQueue(const CFixQueue&) = delete;
  CFixQueue& operator=(const CFixQueue&) = delete;

  // Bytes into the parser, whole; the fixes they complete are queued.
  void feed(const std::uint8_t* bytes, std::size_t count);

  bool empty() const { return fixes_.empty(); }
  std::size_t size() const { return fixes_.size(); }
  // The oldest fix queued; only when not empty().
  const GpsFix& front() const { return fixes_.front(); }
  // Forgets what is queued (a run that starts over).
  void clear() { fixes_.clear(); }

  // Hands every queued fix to `step`, oldest first, each once, and empties the queue; fixes
  // queued meanwhile (a step that runs a modal loop which reads the port) are handed on in
  // the same call. A call made from inside a step returns at once: the outer call goes on.
  template <class Step>
  void consume(Step&& step) {
    if (consuming_) return;
    consuming_ = true;
    for (std::size_t i = 0; i < fixes_.size(); ++i) {
      const GpsFix fix = fixes_[i];  // a copy: the queue may grow during the step
      step(fix);
    }
    fixes_.clear();
    consuming_ = false;
  }

 private:
  void fixCompleted(const GpsFix& fix) override { fixes_.push_back(fix); }

  CNmeaParser& parser_;
  std::vector<GpsFix> fixes_;
  bool consuming_ = false;
};
