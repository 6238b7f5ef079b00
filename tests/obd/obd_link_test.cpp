// The link against the simulated adapter, through a real pseudo-terminal and the real
// serial code, in virtual time.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "elm_bench.h"
#include "obd/obd_link.h"
#include "platform/message_box.h"
#include "support/files.h"

namespace {

using testsupport::readFile;

namespace fs = std::filesystem;
using Tick = CObdLink::TickResult;

// Stands in for the message boxes and answers Ok at once, so a test can check what the user would
// have been told, or that nothing was shown.
struct RecordingBoxes : platform::MessageBoxService {
  std::vector<std::string> shown;  // "caption|text"
  platform::MessageResult show(const std::string& caption, const std::string& text, platform::MessageButtons,
                               platform::MessageIcon) override {
    shown.push_back(caption + "|" + text);
    return platform::MessageResult::Ok;
  }
  void beep(platform::MessageIcon) override {}
};

// A scratch folder per test for the trace file.
class TempFolder {
 public:
  TempFolder() {
    char pattern[] = "/tmp/kartivo-obd-XXXXXX";
    path = mkdtemp(pattern);
  }
  ~TempFolder() { fs::remove_all(path); }
  // The trailing slash is needed because file names are appended to this text directly.
  std::string folder() const { return path.string() + "/"; }
  fs::path path;
};

// The link is declared last and so destroyed first, before the clock, the message boxes and the
// folder it was given. Time is virtual: it moves when a test passes it or when the link waits on
// its clock.
class ObdLinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(bench.opened);
    obdReceiveState().reset();
    link.setClock(&bench);
    link.setMessageBoxes(&boxes);
    link.setTraceFolder(temp.folder());
  }

  // The last argument is false so that failures are reported in a message box; true keeps them
  // silent. The delay is set after opening and gives both the length of a tick and the waits of
  // the sequences.
  bool open(int delayMs = 100) {
    bool ok = link.open(bench.port(), 9600, 0, 8, 0, false);
    link.responseDelayMs = delayMs;
    return ok;
  }

  // Brings the adapter to echo off and line feeds off without the link's 6 s sequence.
  void quietAdapter() {
    std::string transcript;
    // An assertion in a helper leaves just the helper; the test itself goes on with a failure
    // recorded.
    ASSERT_TRUE(link.warmRestart(transcript)) << transcript;
  }

  void select(std::vector<std::uint8_t> codes) { link.setSelection(codes.data(), static_cast<int>(codes.size())); }

  // One tick of timer 3.
  Tick tick() {
    // The delay passes before the poll, so the answer to the previous tick's request has had one
    // full period to arrive.
    bench.pass(link.responseDelayMs);
    return link.pollTick();
  }

  // How many commands the adapter has received, the last request included.
  std::size_t received() {
    // Zero time is enough for the adapter to read what is waiting on the line. Without it, the
    // count would miss a request just written, which would then appear among the commands that
    // follow.
    bench.pass(0);
    return bench.sim.commands().size();
  }

  // What the adapter has received, the last request included.
  std::vector<std::string> commandsSince(std::size_t from) {
    bench.pass(0);
    const auto& all = bench.sim.commands();
    // Returns a copy, as the adapter's own list grows with later commands. The min keeps a
    // starting point beyond the end from giving an invalid range.
    return std::vector<std::string>(all.begin() + static_cast<long>(std::min(from, all.size())), all.end());
  }

  ElmBench bench;
  RecordingBoxes boxes;
  TempFolder temp;
  CObdLink link;
};

TEST_F(ObdLinkTest, InitialiseSendsTheSequenceAndKeepsTheAnswers) {
  ASSERT_TRUE(open(100));
  // The old text must be gone afterwards: the sequence starts a new transcript and does not
  // append.
  std::string transcript = "old text";
  EXPECT_TRUE(link.initialise(transcript));
  EXPECT_EQ(bench.sim.commands(), (std::vector<std::string>{"ATZ", "AT E0", "AT L0", "AT ST 19", "01 00"}));
  EXPECT_EQ(transcript,
            "ATZ\r\nELM327 v1.5\r\n\r\n>"
            "AT E0\r\nOK\r\n\r\n>"
            "OK\r\r>"
            "OK\r\r>"
            "41 00 1E 3F 80 00 \r\r>");
  EXPECT_EQ(bench.virtualMs(), 10 * 100 + 5000);
}

// AT ST counts in steps of 4 ms and takes one byte, so the delay is divided by 4, rounded down and
// held at FF: 250 / 4 = 62.5 gives 3E, and 2000 / 4 = 500 gives FF.
TEST_F(ObdLinkTest, AdapterTimeOutFollowsTheDelay) {
  struct Case {
    int delay;
    const char* command;
  } cases[] = {{100, "AT ST 19"}, {250, "AT ST 3E"}, {4, "AT ST 01"}, {1023, "AT ST FF"}, {2000, "AT ST FF"}};
  ASSERT_TRUE(open());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.delay);
    link.responseDelayMs = c.delay;
    long long start = bench.virtualMs();
    // The adapter's list keeps growing from case to case, so each round looks at the commands
    // after its own starting point.
    std::size_t from = received();
    std::string transcript;
    link.initialise(transcript);
    ASSERT_EQ(commandsSince(from).size(), 5u);
    EXPECT_EQ(commandsSince(from)[3], c.command);
    EXPECT_EQ(bench.virtualMs() - start, 10LL * c.delay + 5000);
  }
}

// Three commands at one delay each take 300 ms, against 6 s for the full sequence, which is what
// makes this usable in the middle of polling.
TEST_F(ObdLinkTest, WarmRestartSequence) {
  ASSERT_TRUE(open(100));
  std::string transcript;
  EXPECT_TRUE(link.warmRestart(transcript));
  EXPECT_EQ(bench.sim.commands(), (std::vector<std::string>{"AT WS", "AT E0", "AT L0"}));
  EXPECT_EQ(transcript, "AT WS\r\nOK\r\n\r\n>AT E0\r\nOK\r\n\r\n>OK\r\r>");
  EXPECT_EQ(bench.virtualMs(), 300);
}

TEST_F(ObdLinkTest, PollsOneParameterPerTickAndDecodes) {
  ASSERT_TRUE(open(100));
  quietAdapter();
  bench.sim.setFixedData(0x0C, {0x1A, 0xF8});
  select({0x0C});
  std::size_t from = received();
  EXPECT_EQ(tick(), Tick::Sent);
  EXPECT_EQ(link.pollState, CObdLink::WaitingForAnswer);
  EXPECT_EQ(tick(), Tick::NewValue);
  EXPECT_DOUBLE_EQ(link.values[0], 1726);
  EXPECT_DOUBLE_EQ(link.pairValue(0), 1726);
  EXPECT_EQ(link.pairCode(0), 0x0C);
  // Two ticks give two requests: the tick that reads a value also sends the next request, so no
  // tick is lost in between.
  EXPECT_EQ(commandsSince(from), (std::vector<std::string>{"01 0C", "01 0C"}));
  EXPECT_EQ(link.pollState, CObdLink::WaitingForAnswer);  // the next request went out at once
}

// Fast codes in turn; coolant (1 s period) between them once a second.
TEST_F(ObdLinkTest, RequestsCycleThroughTheSelection) {
  ASSERT_TRUE(open(100));
  quietAdapter();
  select({0x0C, 0x0D, 0x05});
  std::vector<int> indices;
  // The first tick has no answer to read and just sends, so it stays outside the loop that expects
  // a value every time.
  tick();
  indices.push_back(link.currentIndex);
  for (int i = 0; i < 13; ++i) {
    EXPECT_EQ(tick(), Tick::NewValue);
    indices.push_back(link.currentIndex);
  }
  // Index 2 is coolant. It is requested at entry 2 and again at entry 12, ten ticks of 100 ms
  // later; in between the two fast codes alternate.
  EXPECT_EQ(indices, (std::vector<int>{0, 1, 2, 0, 1, 0, 1, 0, 1, 0, 1, 0, 2, 1}));
  EXPECT_GT(link.values[0], 0);  // engine speed
  EXPECT_GT(link.values[1], 0);  // vehicle speed
}

struct RecordingOwner : ObdPollOwner {
  std::vector<std::string> events;
  void obdNewValue(int index) override { events.push_back("value " + std::to_string(index)); }
  void obdStopPolling() override { events.push_back("stop"); }
  void obdStartPolling(int periodMs) override { events.push_back("start " + std::to_string(periodMs)); }
};

// A wrong answer must not be stored under the requested code, so the old 1234 stays. The link then
// restarts the adapter and goes on with the next code instead of repeating the one that failed.
// The owner is told to stop its timer before the restart and to start it again after it.
TEST_F(ObdLinkTest, AnswerForAnotherCodeRestartsAndMovesOn) {
  ASSERT_TRUE(open(100));
  quietAdapter();
  RecordingOwner owner;
  link.setOwner(&owner);
  select({0x0C, 0x0D});
  link.values[0] = 1234;
  elmsim::ElmFaults faults;
  faults.wrongCodeEvery = 1;  // the request for 0C is answered "41 0D 32"
  bench.sim.setFaults(faults);
  bench.sim.setFixedData(0x0D, {0x32});
  EXPECT_EQ(tick(), Tick::Sent);
  // Taken after the first tick, so the list below begins with the restart and not with the request
  // for 0C.
  std::size_t from = received();
  EXPECT_EQ(tick(), Tick::Restarted);
  EXPECT_EQ(commandsSince(from), (std::vector<std::string>{"AT WS", "AT E0", "AT L0", "01 0D"}));
  EXPECT_DOUBLE_EQ(link.values[0], 1234);
  EXPECT_EQ(link.currentIndex, 1);
  EXPECT_EQ(owner.events, (std::vector<std::string>{"stop", "start 100"}));
}

// The request goes out at the end of a tick and the port is read 100, 200 and 300 ms later. An
// answer after 250 ms is there for the third read; one after 350 ms is not, and the third silence
// in a row restarts.
TEST_F(ObdLinkTest, SilentTicksBeforeAnAnswer) {
  struct Case {
    double answerDelayMs;
    std::vector<Tick> ticks;  // after the tick that sent the request
  } cases[] = {
      {50, {Tick::NewValue}},
      {250, {Tick::Nothing, Tick::Nothing, Tick::NewValue}},   // two silent ticks are waited out
      {350, {Tick::Nothing, Tick::Nothing, Tick::Restarted}},  // the third restarts
  };
  ASSERT_TRUE(open(100));
  select({0x0D});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answerDelayMs);
    // The previous case's delay is removed first, or the restart commands would be answered late
    // too.
    bench.sim.setFaults({});
    quietAdapter();
    bench.pass(1000);  // anything late has arrived
    char drain[256];
    // The last tick of a case sent one more request. Its answer is read away here, or the next
    // case would take it for its own.
    while (link.readRaw(drain, 255) > 0) {
    }
    // Bytes or silent ticks left from the last case would shift the count, and a link still
    // waiting for an answer would not send on the next tick.
    obdReceiveState().reset();
    link.pollState = CObdLink::ReadyToSend;
    elmsim::ElmFaults faults;
    faults.delayMs = c.answerDelayMs;
    bench.sim.setFaults(faults);
    ASSERT_EQ(tick(), Tick::Sent);
    std::vector<Tick> got;
    for (std::size_t i = 0; i < c.ticks.size(); ++i) got.push_back(tick());
    EXPECT_EQ(got, c.ticks);
  }
}

// The pieces arrive 50, 150 and 250 ms after the request, so one is waiting at each tick. The
// value comes with the piece that holds the prompt.
TEST_F(ObdLinkTest, AnswerInPiecesOverSeveralTicks) {
  ASSERT_TRUE(open(100));
  quietAdapter();
  bench.sim.setFixedData(0x0C, {0x1A, 0xF8});
  elmsim::ElmFaults faults;
  faults.delayMs = 50;
  faults.splitBytes = 6;  // "41 0C " "1A F8 " "\r\r>", one per tick
  faults.splitGapMs = 100;
  bench.sim.setFaults(faults);
  select({0x0C});
  EXPECT_EQ(tick(), Tick::Sent);
  EXPECT_EQ(tick(), Tick::Nothing);
  EXPECT_EQ(tick(), Tick::Nothing);
  EXPECT_EQ(tick(), Tick::NewValue);
  EXPECT_DOUBLE_EQ(link.values[0], 1726);
}

TEST_F(ObdLinkTest, CodesThatCannotBeDecodedAreNeverRequested) {
  ASSERT_TRUE(open(100));
  quietAdapter();
  select({0x00, 0x0D, 0x16, 0x12});
  std::size_t from = received();
  // The first tick sends and the other three read and send again, which makes four requests, all
  // for the one code that has a decoder. The places of the others in the selection keep the value
  // 0.
  for (int i = 0; i < 4; ++i) tick();
  EXPECT_EQ(commandsSince(from), (std::vector<std::string>(4, "01 0D")));
  EXPECT_DOUBLE_EQ(link.values[0], 0);
  EXPECT_DOUBLE_EQ(link.values[2], 0);

  // With no decodable code at all, the search for the next one must end without a request instead
  // of going round for ever.
  select({0x02, 0xFF});
  from = received();
  EXPECT_EQ(tick(), Tick::Nothing);
  EXPECT_EQ(tick(), Tick::Nothing);
  EXPECT_TRUE(commandsSince(from).empty());
}

TEST_F(ObdLinkTest, GarbageIsSurvived) {
  ASSERT_TRUE(open(100));
  quietAdapter();
  select({0x0C, 0x0D, 0x11});
  elmsim::ElmFaults faults;
  faults.garbagePercent = 60;
  // A fixed seed makes the garbage the same on every run, so the counts below do not vary.
  faults.seed = 3;
  bench.sim.setFaults(faults);
  int values = 0, restarts = 0;
  for (int i = 0; i < 300; ++i) {
    Tick t = tick();
    values += t == Tick::NewValue;
    restarts += t == Tick::Restarted;
    // The index is checked on every tick because it is used to reach into the selection and the
    // values.
    ASSERT_GE(link.currentIndex, 0);
    ASSERT_LT(link.currentIndex, 3);
  }
  EXPECT_GT(values, 0);
  EXPECT_GT(restarts, 0);
  EXPECT_LE(link.values[1], 255);
  // Once the adapter is sound again, polling goes on.
  bench.sim.setFaults({});
  int later = 0;
  for (int i = 0; i < 40; ++i) later += tick() == Tick::NewValue;
  // Half of the 40 ticks is a loose bound that leaves room for a restart still under way when the
  // faults end.
  EXPECT_GT(later, 20);
}

// A sequence ends at the first command without an answer, and the transcript names that command
// after a question mark. Later commands are not sent.
TEST_F(ObdLinkTest, SilentAdapterStopsTheSequences) {
  ASSERT_TRUE(open(100));
  elmsim::ElmFaults faults;
  faults.silent = true;
  bench.sim.setFaults(faults);
  std::string transcript = "x";
  EXPECT_FALSE(link.initialise(transcript));
  EXPECT_EQ(transcript, "?(ATZ)");
  EXPECT_EQ(bench.sim.commands(), std::vector<std::string>{"ATZ"});
  EXPECT_EQ(bench.virtualMs(), 400);
  EXPECT_FALSE(link.warmRestart(transcript));
  EXPECT_EQ(transcript, "?(ATWS)");

  // Mode 01 unanswered: every AT step passes, the last one fails.
  faults.silent = false;
  faults.dropEvery = 1;
  bench.sim.setFaults(faults);
  EXPECT_FALSE(link.initialise(transcript));
  // The last nine characters are the prompt that closes the AT ST answer and the note of the
  // failed step.
  EXPECT_EQ(transcript.substr(transcript.size() - 9), ">?(01 00)");
}

// Sends one request and waits one delay for its answer, outside the polling cycle. On failure the
// caller's value is left as it was.
TEST_F(ObdLinkTest, Exchange) {
  ASSERT_TRUE(open(100));
  quietAdapter();
  bench.sim.setFixedData(0x0C, {0x1A, 0xF8});
  double value = -1;
  long long start = bench.virtualMs();
  EXPECT_TRUE(link.exchange(0x0C, value));
  EXPECT_DOUBLE_EQ(value, 1726);
  EXPECT_EQ(bench.virtualMs() - start, 100);

  // The prompt is not needed: the first piece holds the whole answer.
  elmsim::ElmFaults faults;
  faults.splitBytes = 9;  // "41 0D 32 " then the rest
  faults.splitGapMs = 500;
  bench.sim.setFaults(faults);
  bench.sim.setFixedData(0x0D, {0x32});
  EXPECT_TRUE(link.exchange(0x0D, value));
  EXPECT_DOUBLE_EQ(value, 50);
  // The rest of the split answer comes 500 ms later and has to be read away, or the next exchange
  // would find it in front of its own answer.
  bench.pass(1000);
  char drain[256];
  while (link.readRaw(drain, 255) > 0) {
  }

  faults = {};
  faults.silent = true;
  bench.sim.setFaults(faults);
  value = -1;
  EXPECT_FALSE(link.exchange(0x0C, value));
  EXPECT_DOUBLE_EQ(value, -1);

  link.close();
  EXPECT_FALSE(link.exchange(0x0C, value));  // nothing written
}

TEST_F(ObdLinkTest, TraceOfOnePoll) {
  // Set before opening, because open() is what creates the trace file.
  link.traceEnabled = true;
  ASSERT_TRUE(open(100));
  quietAdapter();
  bench.sim.setFixedData(0x0C, {0x1A, 0xF8});
  select({0x0C});
  // The restart has already written to the trace, so its length is noted and just the text after
  // it is compared.
  std::string before = readFile(link.tracePath());
  tick();
  tick();
  std::string trace = readFile(link.tracePath()).substr(before.size());
  EXPECT_EQ(trace,
            "---Ecriture---\r\n01 0C\r"
            "---Lecture---\r\n41 0C 1A F8 \r\r>(15)\r\n"
            "---Ecriture---\r\n01 0C\r");
  bench.pass(1);
  char buffer[256];
  EXPECT_GT(link.readRaw(buffer, 255), 0);  // the answer to the second request
  // A read that finds nothing is traced as well, with a length of 0. That entry is 20 characters
  // long, which is the tail compared below.
  EXPECT_EQ(link.readRaw(buffer, 255), 0);
  EXPECT_EQ(readFile(link.tracePath()).substr(readFile(link.tracePath()).size() - 20), "---Lecture---\r\n(0)\r\n");
  link.close();
  EXPECT_EQ(link.traceFile, -1);
}

TEST_F(ObdLinkTest, TraceIsAppendedToAnExistingFile) {
  { std::ofstream(temp.folder() + "obd.log.txt", std::ios::binary) << "earlier session\r\n"; }
  // An existing trace is continued, not emptied, so the text of the earlier session must still
  // come first.
  link.traceEnabled = true;
  ASSERT_TRUE(open(100));
  link.sendRequest(0x0D);
  link.close();
  EXPECT_EQ(readFile(temp.folder() + "obd.log.txt"), "earlier session\r\n---Ecriture---\r\n01 0D\r");
  EXPECT_TRUE(boxes.shown.empty());
}

// The trace is an extra: if its file cannot be made the user is told once, and the link opens and
// exchanges values without it.
TEST_F(ObdLinkTest, TraceThatCannotBeCreatedIsReportedAndSkipped) {
  link.setTraceFolder(temp.folder() + "missing/folder/");
  link.traceEnabled = true;
  ASSERT_TRUE(open(100));
  EXPECT_EQ(boxes.shown, std::vector<std::string>{"Information|OBD Trace impossible"});
  EXPECT_EQ(link.traceFile, -1);
  quietAdapter();
  double value = 0;
  EXPECT_TRUE(link.exchange(0x0D, value));
}

// A symbolic link planted in the data folder in the trace's place is not followed.
TEST_F(ObdLinkTest, TraceNeverFollowsASymbolicLink) {
  const std::string target = temp.folder() + "elsewhere.txt";
  {
    std::ofstream out(target, std::ios::binary);
    // Known contents, so that both emptying the target and appending to it would be noticed.
    out << "precious\n";
  }
  ASSERT_EQ(::symlink(target.c_str(), (temp.folder() + "obd.log.txt").c_str()), 0);
  link.traceEnabled = true;
  ASSERT_TRUE(open(100));
  EXPECT_EQ(boxes.shown, std::vector<std::string>{"Information|OBD Trace impossible"});
  EXPECT_EQ(link.traceFile, -1);
  // A request is normally traced, so this would reach the target if the link had kept a file open
  // through the symbolic link.
  link.sendRequest(0x0D);
  link.close();
  EXPECT_EQ(readFile(target), "precious\n");
}

TEST_F(ObdLinkTest, NoTraceUnlessEnabled) {
  ASSERT_TRUE(open(100));
  quietAdapter();
  link.close();
  EXPECT_FALSE(fs::exists(temp.folder() + "obd.log.txt"));
}

// Values are offered when the port is open and the selection is not empty; either one missing is
// enough to withhold them. A position beyond the selection gives code 0, and reading or sending on
// a closed port returns at once with nothing done.
TEST_F(ObdLinkTest, PortStateAndValueSource) {
  select({0x0C, 0x0D});
  EXPECT_FALSE(link.pairsAvailable());  // closed
  ASSERT_TRUE(open(100));
  EXPECT_TRUE(link.pairsAvailable());
  EXPECT_EQ(link.pairCount(), 2);
  EXPECT_EQ(link.pairCode(1), 0x0D);
  EXPECT_EQ(link.pairCode(2), 0);
  select({});
  EXPECT_FALSE(link.pairsAvailable());
  link.close();
  EXPECT_FALSE(link.isOpen());
  char buffer[8];
  EXPECT_EQ(link.readRaw(buffer, 8), 0);
  EXPECT_FALSE(link.sendRequest(0x0C));

  CObdLink other;
  other.setMessageBoxes(&boxes);
  EXPECT_FALSE(other.open(temp.folder() + "no-such-device", 9600, 0, 8, 0, true));
  EXPECT_TRUE(boxes.shown.empty());  // silent
  EXPECT_FALSE(other.open(temp.folder() + "no-such-device", 9600, 0, 8, 0, false));
  ASSERT_EQ(boxes.shown.size(), 1u);
}

// Values are kept by position, so they remain valid just while the same codes stand in the same
// order. Swapping two codes would show one parameter's value under the other, hence the reset to
// 0.
TEST_F(ObdLinkTest, SelectionKeepsValuesOnlyWhenUnchanged) {
  select({0x0C, 0x0D});
  link.values[0] = 1726;
  select({0x0C, 0x0D});
  EXPECT_DOUBLE_EQ(link.values[0], 1726);
  select({0x0D, 0x0C});
  EXPECT_DOUBLE_EQ(link.values[0], 0);
  // The selection has room for 50 codes; the ten beyond that are dropped.
  std::vector<std::uint8_t> many(60, 0x0D);
  select(many);
  EXPECT_EQ(link.selectedCount, 50);
}

}  // namespace
