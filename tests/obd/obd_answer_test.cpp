/*
 * Checks three stages of reading an adapter's text answer: hex text to bytes, bytes to a decoded
 * value for one requested code, and an answer gathered over several reads. The first two stages
 * are run on tables of whole texts. The third goes through feed(), which copies a read into the
 * state's own buffer and then reports its length, so the state alone decides whether to wait,
 * accept or fail. Decoded values start at -1, so a failure that wrote to one would show.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "obd/obd_answer.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes parse(const std::string& text, int capacity = ObdMaxAnswerBytes) {
  std::uint8_t out[ObdMaxAnswerBytes + 4] = {};
  int n = parseHexBytes(text.data(), text.size(), out, capacity);
  return Bytes(out, out + n);
}

// The scan starts at offsets 0, 3, 6 and so on, and runs as far as the hex digits go: "410D32"
// reads as 410D32 at 0 and D32 at 3, and the low byte of both is 32. The first group that is not
// hex ends the parse, which is why SEARCHING... gives nothing although an answer follows it.
TEST(ObdParseHexBytes, Cases) {
  struct Case {
    const char* what;
    std::string text;
    Bytes expected;
  } cases[] = {
      {"adapter answer with prompt", "41 0C 1A F8 \r\r>", {0x41, 0x0C, 0x1A, 0xF8}},
      {"lower case", "41 0c 1a f8", {0x41, 0x0C, 0x1A, 0xF8}},
      {"no data", "NO DATA\r\r>", {}},
      {"searching", "SEARCHING...\r41 0D 32\r\r>", {}},
      {"question mark", "?\r\r>", {}},
      {"empty", "", {}},
      {"white space before a pair is skipped", "41  0D 32", {0x41, 0x0D, 0x32}},
      // Positions are fixed at every third character: digits run on into the next pair.
      {"no spaces", "410D32", {0x32, 0x32}},
      {"three digits taken modulo 256", "1FF 00", {0xFF, 0x00}},
      {"a word that starts with a hex digit", "BUS INIT: ERROR", {0x0B}},
      {"sign and prefix as a scan conversion reads them", "-01 0x1", {0xFF, 0x01, 0x01}},
      {"stops at a zero byte", std::string("41 0C\0 1A", 9), {0x41, 0x0C}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(parse(c.text), c.expected);
  }
}

TEST(ObdParseHexBytes, RespectsLengthAndCapacity) {
  const std::string text = "41 0C 1A F8";
  std::uint8_t out[4] = {};
  EXPECT_EQ(parseHexBytes(text.data(), 5, out, 4), 2);  // "41 0C"
  EXPECT_EQ(parseHexBytes(text.data(), 4, out, 4), 2);  // "41 0": the 0 still reads
  EXPECT_EQ(parse(text, 3), (Bytes{0x41, 0x0C, 0x1A}));
  std::string longText;
  for (int i = 0; i < 120; ++i) longText += "7E ";
  EXPECT_EQ(parse(longText).size(), static_cast<std::size_t>(ObdMaxAnswerBytes));
}

// Engine speed is the two data bytes as one number divided by 4: 1A F8 is 6904, hence 1726. With
// the last byte missing it counts as zero, so 1A alone gives 6656 / 4 = 1664.
TEST(ObdAnswerCheck, Cases) {
  struct Case {
    const char* what;
    std::string text;
    std::uint8_t code;
    bool valid;
    double value;
  } cases[] = {
      {"rpm", "41 0C 1A F8 \r\r>", 0x0C, true, 1726},
      {"line ends before the answer", "\r\n\r41 0D 32 \r\r>", 0x0D, true, 50},
      {"echo still on", "01 0D\r41 0D 32 \r\r>", 0x0D, false, -1},
      {"answer for another code", "41 0D 32 \r\r>", 0x0C, false, -1},
      {"not a mode 01 answer", "7F 01 12 \r\r>", 0x01, false, -1},
      {"too short", "41 0D\r\r>", 0x0D, false, -1},
      {"three bytes are enough", "41 0C 1A\r\r>", 0x0C, true, 1664},
      {"no data", "NO DATA\r\r>", 0x0C, false, -1},
      {"code without a decoder", "41 00 BE 1F B8 10 \r\r>", 0x00, false, -1},
      {"extra row", "41 12 03 \r\r>", 0x12, false, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    double value = -1;
    EXPECT_EQ(checkObdAnswer(c.text.data(), c.text.size(), c.code, value), c.valid);
    EXPECT_DOUBLE_EQ(value, c.value);
  }
}

}  // namespace

namespace {

using R = ObdReceiveState::Result;

// Feeds the reads one by one as the polling cycle does, one read per tick.
std::vector<R> feed(ObdReceiveState& state, const std::vector<std::string>& reads, std::uint8_t code, double& value) {
  std::vector<R> results;
  for (const std::string& r : reads) {
    // A read longer than the free space is cut to fit; an empty one still calls received() with 0,
    // which counts as a silent tick.
    int n = std::min(static_cast<int>(r.size()), state.freeCount());
    std::copy(r.data(), r.data() + n, state.freeSpace());
    results.push_back(state.received(n, code, value));
  }
  return results;
}

// Three silent reads in a row fail, and any bytes start that count again. Both a failure and a
// prompt empty the buffer, so the next read begins a new answer.
TEST(ObdReceiveState, AnswersOverSeveralReads) {
  const R W = R::Waiting, V = R::Valid, F = R::Failed;
  struct Case {
    const char* what;
    std::vector<std::string> reads;
    std::uint8_t code;
    std::vector<R> expected;
    double value;
  } cases[] = {
      {"whole answer", {"41 0C 1A F8 \r\r>"}, 0x0C, {V}, 1726},
      {"two silent reads, then the answer", {"", "", "41 0C 1A F8 \r\r>"}, 0x0C, {W, W, V}, 1726},
      {"three silent reads fail", {"", "", ""}, 0x0C, {W, W, F}, -1},
      {"the count starts again after a failure", {"", "", "", "", ""}, 0x0C, {W, W, F, W, W}, -1},
      {"in pieces", {"41 0C ", "1A F8 \r", "\r>"}, 0x0C, {W, W, V}, 1726},
      {"bytes between silent reads keep it alive",
       {"", "", "41 0C 1A F8 ", "", "", "\r\r>"},
       0x0C,
       {W, W, W, W, W, V},
       1726},
      {"a stalled piece fails, the next answer starts afresh",
       {"41 0C 1A", "", "", "", "41 0D 32 \r\r>"},
       0x0D,
       {W, W, W, F, V},
       50},
      {"answer for another code", {"41 0D 32 \r\r>"}, 0x0C, {F}, -1},
      {"no data", {"NO DATA\r\r>"}, 0x0C, {F}, -1},
      {"bytes after the prompt are dropped", {"41 0D 32 \r\r>41 0D FF", "41 0D 33 \r\r>"}, 0x0D, {V, V}, 51},
      {"a failed answer leaves nothing behind", {"41 0C 1A F8 >", "41 0D 32 >"}, 0x0D, {F, V}, 50},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ObdReceiveState state;
    double value = -1;
    EXPECT_EQ(feed(state, c.reads, c.code, value), c.expected);
    EXPECT_DOUBLE_EQ(value, c.value);
  }
}

TEST(ObdReceiveState, FullBufferWithoutPromptFails) {
  ObdReceiveState state;
  double value = -1;
  std::string chunk(100, '4');
  EXPECT_EQ(feed(state, {chunk, chunk}, 0x0C, value), (std::vector<R>{R::Waiting, R::Waiting}));
  // Two chunks of 100 leave 55 of 255 bytes. feed() cuts the third chunk to 55, which fills the
  // buffer without a prompt and so fails and empties it.
  EXPECT_EQ(state.freeCount(), 55);
  EXPECT_EQ(feed(state, {chunk}, 0x0C, value), std::vector<R>{R::Failed});
  EXPECT_EQ(state.rxLength, 0);
  EXPECT_EQ(feed(state, {"41 0D 32 \r\r>"}, 0x0D, value), std::vector<R>{R::Valid});
  EXPECT_DOUBLE_EQ(value, 50);
}

}  // namespace
