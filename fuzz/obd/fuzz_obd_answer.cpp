// Any byte stream from the adapter: the answer check on the whole input, and the
// polling cycle's receive state fed with the input cut into reads.
//
// Input: byte 0 is the requested code, byte 1 seeds the read sizes, the rest is the
// stream. Read sizes 0 to 15 (0 is a silent tick).

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "obd/obd_answer.h"
#include "obd/obd_param.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::uint8_t code = data[0];
  unsigned seed = data[1];
  const char* stream = reinterpret_cast<const char*>(data + 2);
  std::size_t length = size - 2;

  double value = 0;
  checkObdAnswer(stream, length, code, value);
  std::uint8_t bytes[ObdMaxAnswerBytes];
  int n = parseHexBytes(stream, length, bytes, ObdMaxAnswerBytes);
  if (n < 0 || n > ObdMaxAnswerBytes) __builtin_trap();
  obdDecode(code, bytes, n);

  ObdReceiveState state;
  std::size_t pos = 0;
  while (pos < length) {
    seed = seed * 1103515245u + 12345u;
    int want = static_cast<int>((seed >> 16) % 16);
    int take = want;
    if (static_cast<std::size_t>(take) > length - pos) take = static_cast<int>(length - pos);
    if (take > state.freeCount()) take = state.freeCount();
    std::memcpy(state.freeSpace(), stream + pos, static_cast<std::size_t>(take));
    pos += static_cast<std::size_t>(take);
    state.received(take, code, value);
    if (state.rxLength < 0 || state.rxLength >= ObdReceiveState::Capacity) __builtin_trap();
  }
  return 0;
}
