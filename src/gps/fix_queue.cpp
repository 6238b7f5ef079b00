#include "gps/fix_queue.h"

namespace {
// A second of a 25 Hz receiver, and then some: the queue never reallocates in a steady run.
constexpr std::size_t ReservedFixes = 64;
}  // namespace

CFixQueue::CFixQueue(CNmeaParser& parser) : parser_(parser) {
  fixes_.reserve(ReservedFixes);
  parser_.fixSink = this;
}

CFixQueue::~CFixQueue() {
  if (parser_.fixSink == this) parser_.fixSink = nullptr;
}

void CFixQueue::feed(const std::uint8_t* bytes, std::size_t count) {
  // The parser takes an unsigned count: a huge buffer goes in pieces.
  constexpr std::size_t Piece = 1u << 30;
  while (count > 0) {
    const std::size_t n = count < Piece ? count : Piece;
    parser_.feed(bytes, static_cast<unsigned>(n));
    bytes += n;
    count -= n;
  }
}
