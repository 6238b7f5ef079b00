// kartivo-gps-sim as a program: options, errors, files, and a real pseudo-terminal.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "gpssim/output.h"
#include "gpssim/simulator.h"
#include "gpssim/track.h"
#include "support/files.h"
#include "support/tool_run.h"

namespace {

using testsupport::readFile;
using testsupport::writeFile;
using namespace gpssim;

const std::string Sim = GPSSIM_BINARY;
const std::string CircuitFile = KARTIVO_SOURCE_DIR "/samples/genets.circuit";

// A test declares this before it writes any file, so the directory lasts until the end of the
// test. The / operator only joins texts and creates nothing; with an empty name it gives the
// directory itself with a slash at the end, which one case below passes as a circuit.
class TempDir {
 public:
  TempDir() {
    // mkdtemp writes the chosen name over the six X characters, so this has to be a writable array
    // and not a pointer to a literal.
    char name[] = "/tmp/gpssim-test-XXXXXX";
    path_ = ::mkdtemp(name) ? name : "/tmp";
  }
  ~TempDir() { std::system(("rm -rf '" + path_ + "'").c_str()); }
  std::string operator/(const std::string& file) const { return path_ + "/" + file; }

 private:
  std::string path_;
};

using Outcome = testsupport::ToolRun;

// Runs the simulator with `args`, its standard output read back (or sent to `outPath` when
// given).
Outcome runProgram(const std::vector<std::string>& args, const std::string& outPath = "") {
  // The program's own path goes first, as argv[0], and the caller's arguments follow in their
  // order.
  std::vector<std::string> argv{Sim};
  argv.insert(argv.end(), args.begin(), args.end());
  testsupport::RunOptions options;
  options.outputFile = outPath;
  return testsupport::runProgram(argv, options);
}

// These options and SessionArgs describe the same session, once for the library and once for the
// command line. Change one and the other has to follow, or each comparison of bytes built on them
// fails.
SimOptions sessionOptions() {
  SimOptions o;
  o.rateHz = 10;
  o.laps = 2;
  o.noiseMetres = 0.5;
  o.seed = 9;
  o.satellites = 9;
  // Counted in tenths of a second since midnight: 8 h 30 min is 30600 s, so 306000 tenths plus 5
  // is 08:30:00.5.
  o.startTenths = (8 * 3600 + 30 * 60) * 10 + 5;
  o.date = {2027, 3, 14};
  return o;
}
// Values are given both as "--laps=2" and as separate words, so both forms are exercised. Speed 0
// writes without waiting for real time. The circuit is left out so that each test can add options
// before it.
const std::vector<std::string> SessionArgs = {"--rate",     "10",     "--laps=2",     "--noise", "0.5",
                                              "--seed",     "9",      "--satellites", "9",       "--start",
                                              "08:30:00.5", "--date", "2027-03-14",   "--speed", "0"};

// Builds the expected output by calling the library directly. The noise is random but seeded, so
// the program must produce the same bytes from the same options.
std::string inProcessSession(std::vector<Crossing>* crossings = nullptr, std::string* report = nullptr) {
  gpssim::Circuit c;
  std::string error, text;
  // EXPECT and not ASSERT, because ASSERT returns without a value and can't be used in a function
  // that returns a string.
  EXPECT_TRUE(loadCircuit(CircuitFile, c, error)) << error;
  EXPECT_TRUE(simulateSession(c, sessionOptions(), text, crossings, error)) << error;
  if (report) {
    // The report comes from a second simulator with the same circuit and options; its crossings
    // match the session's text only because equal options give equal runs.
    CGpsSimulator sim(c, sessionOptions());
    *report = crossingReportHeader(sim);
    for (const Crossing& x : sim.crossings()) *report += crossingReportLine(sim, x);
  }
  return text;
}

TEST(SimulatorProgram, RefusesBadUse) {
  TempDir dir;
  const std::string nmea = dir / "log.nmea";
  // The replay cases need a file that exists, so that the refusal comes from the options and not
  // from a failed open.
  writeFile(nmea, "$GPGGA,120000.0*00\r\n");
  const std::string offLine = dir / "off.circuit";
  // The start line lies a tenth of a degree north of the points, about 11 km away. The text itself
  // is valid, so the refusal has to come from the simulator.
  writeFile(offLine, "start;47.1;1.1;47.1001;1.1\n47.0;1.0;100\n47.0;1.002;80\n47.001;1.002;60\n");
  // Status 2 is for a command line that makes no sense, status 1 for a sensible one that fails on
  // a file or on the circuit's content.
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* message;
  } cases[] = {
      {{}, 2, "no circuit given"},
      {{"--rate", "2", CircuitFile}, 2, "--rate takes 1, 5, 10 or 25"},
      {{"--rate", "ten", CircuitFile}, 2, "--rate takes 1, 5, 10 or 25"},
      {{CircuitFile, "--laps"}, 2, "--laps takes a number of laps"},
      {{"--laps", "0", CircuitFile}, 2, "--laps takes a number of laps"},
      {{"--noise", "-1", CircuitFile}, 2, "--noise takes metres"},
      {{"--satellites", "13", CircuitFile}, 2, "--satellites takes a number from 0 to 12"},
      {{"--start", "25:00:00", CircuitFile}, 2, "--start takes a UTC time"},
      {{"--start", "10:00:00.25", CircuitFile}, 2, "--start takes a UTC time"},
      {{"--date", "2026-02-30", CircuitFile}, 2, "--date takes a date"},
      {{"--altitude-wander", "-1", CircuitFile}, 2, "--altitude-wander takes metres from 0 to 100"},
      {{"--altitude-wander", "101", CircuitFile}, 2, "--altitude-wander takes metres from 0 to 100"},
      {{"--origin", "45", CircuitFile}, 2, "--origin takes LATITUDE,LONGITUDE"},
      {{"--origin", "86,0", CircuitFile}, 2, "--origin takes LATITUDE,LONGITUDE"},
      {{"--origin", "0,180.5", CircuitFile}, 2, "--origin takes LATITUDE,LONGITUDE"},
      {{"--origin", "0.5;0", CircuitFile}, 2, "--origin takes LATITUDE,LONGITUDE"},
      {{"--origin", "0.5,", CircuitFile}, 2, "--origin takes LATITUDE,LONGITUDE"},
      {{"--replay", nmea, "--origin", "0,0"}, 2, "only output options go with --replay"},
      {{"--speed", "-1", CircuitFile}, 2, "--speed takes a factor"},
      {{"--pty=yes", CircuitFile}, 2, "--pty takes no value"},
      {{"--output", "x", "--pty", CircuitFile}, 2, "--output and --pty exclude each other"},
      {{"--replay", nmea, CircuitFile}, 2, "--replay takes no circuit"},
      {{"--replay", nmea, "--laps", "3"}, 2, "only output options go with --replay"},
      {{"--frobnicate", CircuitFile}, 2, "unknown option --frobnicate"},
      {{CircuitFile, CircuitFile}, 2, "one circuit at most"},
      {{"--write-track", dir / "t", "--pty", CircuitFile}, 2, "--write-track writes the track file only"},
      {{"/nonexistent/x.circuit"}, 1, "cannot open circuit /nonexistent/x.circuit"},
      {{dir / ""}, 1, "is a folder, not a circuit file"},
      {{"--replay", "/nonexistent/x.nmea"}, 1, "cannot open /nonexistent/x.nmea"},
      {{"--speed", "0", "--output", "/nonexistent/out", CircuitFile}, 1, "cannot create /nonexistent/out"},
      {{"--speed", "0", offLine}, 1, "off.circuit: the start line does not cross the circuit"},
  };
  for (const Case& c : cases) {
    std::string label;
    for (const auto& a : c.args) label += a + " ";
    SCOPED_TRACE(label);
    const Outcome r = runProgram(c.args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    // rfind with position 0 can match only at the very beginning, so this checks that the message
    // starts with the program's name.
    EXPECT_EQ(r.err.rfind("kartivo-gps-sim: ", 0), 0u) << r.err;
    // A refused run must not leave half a session on standard output, where another program may be
    // reading it.
    EXPECT_EQ(r.out, "");
  }
  // Help that was asked for is not an error: it goes to standard output with status 0.
  const Outcome help = runProgram({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out.rfind("Usage: kartivo-gps-sim", 0), 0u);
  EXPECT_NE(help.out.find("--origin LAT,LON"), std::string::npos);
  EXPECT_NE(help.out.find("--altitude-wander METRES"), std::string::npos);
}

TEST(SimulatorProgram, WritesTheSessionAndItsCrossings) {
  TempDir dir;
  std::string report;
  const std::string expected = inProcessSession(nullptr, &report);

  // Standard output, the report on standard error.
  Outcome r = runProgram([&] {
    // Works on a copy, since SessionArgs is shared by several tests.
    auto a = SessionArgs;
    a.push_back(CircuitFile);
    return a;
  }());
  EXPECT_EQ(r.status, 0) << r.err;
  // Compared inside EXPECT_TRUE so that a failure prints two sizes and not two whole sessions.
  EXPECT_TRUE(r.out == expected) << r.out.size() << " bytes, not " << expected.size();
  EXPECT_EQ(r.err, report);

  // A file and a crossing file.
  auto args = SessionArgs;
  for (const std::string& a :
       {std::string("--output"), dir / "s.nmea", std::string("--crossings"), dir / "s.laps", CircuitFile})
    args.push_back(a);
  r = runProgram(args);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  // With --crossings the report goes to the file and no longer to standard error, so both streams
  // stay empty.
  EXPECT_EQ(r.err, "");
  EXPECT_TRUE(readFile(dir / "s.nmea") == expected);
  EXPECT_EQ(readFile(dir / "s.laps"), report);
  // The expected report comes from the same library as the program's, so a mistake in both would
  // go unseen. This time is written out by hand to catch that; the leading newline ties "2;" to
  // the beginning of a line.
  EXPECT_NE(report.find("\n2;08:31:43."), std::string::npos) << report;

  // The file replayed as fast as possible: the same bytes.
  r = runProgram({"--replay", dir / "s.nmea", "--speed", "0"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(r.out == expected);
  // The / binds tighter than the +, so the path is joined first and "--replay=" is put in front of
  // the whole.
  r = runProgram({"--replay=" + dir / "s.nmea", "--speed=0", "--output", dir / "again.nmea"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(readFile(dir / "again.nmea") == expected);
}

TEST(SimulatorProgram, WritesTheTrackFile) {
  TempDir dir;
  Outcome r = runProgram({"--write-track", dir / "genets.resultat.txt", CircuitFile});
  EXPECT_EQ(r.status, 0) << r.err;
  gpssim::Circuit c;
  std::string error;
  ASSERT_TRUE(loadCircuit(CircuitFile, c, error));
  // The circuit's own start line (and so the finish line), at the circuit's altitude.
  TrackDefinition expected;
  // The altitude is written out and not read from the circuit, so a track file that loses or
  // changes it is noticed.
  expected.start = {c.startA->latitude, c.startA->longitude, c.startB->latitude, c.startB->longitude, 118.0};
  EXPECT_EQ(readFile(dir / "genets.resultat.txt"), trackFileLine(expected));
  // The sample track file in the source tree has to match as well. After a change to the circuit's
  // start line, its altitude or the line format, that sample must be written anew.
  EXPECT_EQ(readFile(KARTIVO_SOURCE_DIR "/samples/genets.resultat.txt"), trackFileLine(expected));
  // Read back as the timing screen reads it.
  const std::optional<TrackLines> lines = readTrackFile(dir / "genets.resultat.txt");
  ASSERT_TRUE(lines);
  // A circuit has a single line, so the file read back must give the same line for start and
  // finish.
  EXPECT_TRUE(sameLine(lines->start, lines->finish));
  EXPECT_FALSE(lines->start.isUndefined());

  // Without a start line in the circuit: the default one through the first point.
  const std::string plain = dir / "plain.circuit";
  writeFile(plain, "47.0;1.0;100\n47.0;1.002;80\n47.001;1.002;60\n");
  r = runProgram({"--write-track", dir / "plain.resultat.txt", "--altitude", "55", plain});
  EXPECT_EQ(r.status, 0) << r.err;
  // c still holds the bundled circuit at this point, so loading has to clear its start line;
  // otherwise the expected text would describe that line and not the default one.
  ASSERT_TRUE(loadCircuit(plain, c, error));
  EXPECT_EQ(readFile(dir / "plain.resultat.txt"), trackFileLine(trackDefinition(c, 55.0)));
  // The line above would pass even if trackDefinition ignored its altitude and the program did the
  // same, so the value is checked on its own.
  EXPECT_EQ(trackDefinition(c, 55.0).start.altitude, 55.0);

  r = runProgram({"--write-track", "/nonexistent/x.resultat.txt", CircuitFile});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "kartivo-gps-sim: cannot write the track file /nonexistent/x.resultat.txt\n");
}

// The circuit moved elsewhere, with a wandering altitude: the session, its crossings and
// its track file are those of the moved circuit.
TEST(SimulatorProgram, MovesTheCircuitAndWandersTheAltitude) {
  TempDir dir;
  gpssim::Circuit c;
  std::string error;
  ASSERT_TRUE(loadCircuit(CircuitFile, c, error)) << error;
  // The first point lies 0.0001 degrees short of the 180th meridian, about 11 m at this latitude,
  // so a session round the circuit has fixes on both sides. NMEA writes degrees and minutes:
  // 0.9999 * 60 = 59.994, hence "17959.99" below.
  const gpssim::Circuit moved = movedCircuit(c, {-0.25, 179.9999});
  SimOptions o = sessionOptions();
  o.altitudeWanderMetres = 2.5;
  std::string expected;
  ASSERT_TRUE(simulateSession(moved, o, expected, nullptr, error)) << error;
  CGpsSimulator sim(moved, o);
  std::string report = crossingReportHeader(sim);
  for (const Crossing& x : sim.crossings()) report += crossingReportLine(sim, x);

  auto args = SessionArgs;
  // The origin begins with a minus sign and is a word of its own, so the program has to take it as
  // the value of --origin and not as another option.
  for (const std::string& a :
       {std::string("--origin"), std::string("-0.25,179.9999"), std::string("--altitude-wander=2.5"),
        std::string("--crossings"), dir / "s.laps", CircuitFile})
    args.push_back(a);
  Outcome r = runProgram(args);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(r.out == expected) << r.out.size() << " bytes, not " << expected.size();
  EXPECT_EQ(readFile(dir / "s.laps"), report);
  EXPECT_NE(r.out.find(",S,17959.99"), std::string::npos);  // the first fix
  EXPECT_NE(r.out.find(",W,"), std::string::npos);          // across the 180th meridian

  r = runProgram({"--write-track", dir / "moved.resultat.txt", "--origin", "-0.25,179.9999", CircuitFile});
  EXPECT_EQ(r.status, 0) << r.err;
  // Moving the circuit changes its place but not its altitude, so the track file still says 118.
  EXPECT_EQ(readFile(dir / "moved.resultat.txt"), trackFileLine(trackDefinition(moved, 118.0)));
}

// A full disk under each output: standard output, the crossing report and the track file
// each end the program with status 1 and a word (the report's was ignored).
TEST(SimulatorProgram, WriteErrorsEndWithStatusOne) {
  TempDir dir;
  // /dev/full opens normally and fails each write with "no space left on device", so these cases
  // reach the errors that appear only after a successful open.
  struct Case {
    std::vector<std::string> args;
    std::string out;  // standard output
    std::string message;
  } cases[] = {
      {{"--speed", "0", CircuitFile}, "/dev/full", "kartivo-gps-sim: cannot write to standard output"},
      {{"--speed", "0", "--crossings", "/dev/full", CircuitFile}, "", "kartivo-gps-sim: cannot write /dev/full: "},
      {{"--write-track", "/dev/full", CircuitFile}, "", "kartivo-gps-sim: cannot write the track file /dev/full"},
  };
  for (const Case& c : cases) {
    // The word before the circuit names the case: "0" for standard output and "/dev/full" for the
    // others. Each list therefore needs the circuit last and at least one word before it.
    SCOPED_TRACE(c.args[c.args.size() - 2]);
    const Outcome r = runProgram(c.args, c.out);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
}

// Reads everything from `fd` until end of file or a hang-up.
std::string readAll(int fd) {
  std::string data;
  char buffer[4096];
  for (;;) {
    // A terminal hands over whatever has arrived, often less than the buffer holds, so the pieces
    // are collected until the end.
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0)
      data.append(buffer, static_cast<std::size_t>(n));
    else if (n < 0 && errno == EINTR)
      continue;
    else
      return data;  // 0, or EIO once the master side is gone
  }
}

TEST(PseudoTerminal, RawBytesReachTheReader) {
  CPseudoTerminal pty;
  std::string error;
  ASSERT_TRUE(pty.open(error)) << error;
  EXPECT_EQ(pty.slavePath().rfind("/dev/pts/", 0), 0u);
  // O_NOCTTY keeps the terminal from becoming the controlling terminal of the test process, where
  // a hang-up could send it a signal.
  const int reader = ::open(pty.slavePath().c_str(), O_RDONLY | O_NOCTTY);
  ASSERT_GE(reader, 0);
  termios tio{};
  ASSERT_EQ(::tcgetattr(reader, &tio), 0);
  // With ICANON the reader would get whole lines only, with ECHO the bytes would come back to the
  // writer, and with ISIG 0x03 and 0x1a would become signals. ICRNL, checked next, would turn each
  // "\r" into "\n" and spoil the NMEA line ends.
  EXPECT_EQ(tio.c_lflag & (ICANON | ECHO | ISIG), 0u);
  EXPECT_EQ(tio.c_iflag & (ICRNL | IXON), 0u);

  // More than the terminal buffers, so the writer has to wait for the reader.
  std::string data;
  for (int i = 0; data.size() < 200000; ++i) data += "$GPTXT,line " + std::to_string(i) + "\r\n";
  // The length is given because the text begins with a zero byte: without the 7 the string would
  // end there and be empty.
  data += std::string("\0\x7f\x03\x1a\r\r\n", 7);  // control bytes pass untouched
  // The writer needs a thread of its own. Once the terminal's buffer is full it blocks until
  // somebody reads, and in a single thread nobody would.
  std::thread writer([&] {
    FdSink sink(pty.masterFd(), pty.slavePath());
    std::string e;
    EXPECT_TRUE(sink.write(data, e)) << e;
  });
  std::string got;
  char buffer[255];
  // The master side stays open in this process, so no end of file will come; the loop has to stop
  // by the number of bytes.
  while (got.size() < data.size()) {
    const ssize_t n = ::read(reader, buffer, sizeof buffer);
    ASSERT_GT(n, 0);
    got.append(buffer, static_cast<std::size_t>(n));
  }
  writer.join();
  EXPECT_EQ(got, data);
  EXPECT_EQ(pty.pending(), 0);
  ::close(reader);
}

TEST(PseudoTerminal, ProgramWritesTheSessionToIt) {
  // The expected text is made before the fork, so the child does nothing but redirect its streams
  // and start the program.
  const std::string expected = inProcessSession();
  int errPipe[2];
  ASSERT_EQ(::pipe(errPipe), 0);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(errPipe[1], 2);
    ::close(errPipe[0]);
    // The session should go to the terminal alone, so the child's standard output is thrown away.
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 1);
    std::vector<std::string> args = SessionArgs;
    args.push_back("--pty");
    // The crossing report would otherwise go to standard error. Nobody empties that pipe after the
    // first line, so a long report could fill it and stop the program.
    args.push_back("--crossings");
    args.push_back("/dev/null");
    args.push_back(CircuitFile);
    // The pointers lead into Sim and args, so args must not change or go out of scope before
    // execv.
    std::vector<char*> argv{const_cast<char*>(Sim.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    // execv finds the end of the list by this null pointer. It returns only on failure, and then
    // the child leaves with status 127, which the check on the exit status reports.
    argv.push_back(nullptr);
    ::execv(Sim.c_str(), argv.data());
    ::_exit(127);
  }
  ::close(errPipe[1]);
  // "pty: /dev/pts/N" on standard error.
  std::string err;
  // Reading byte by byte stops exactly at the newline. The parent has closed its own copy of the
  // writing end, so if the program dies early the read returns 0 and the loop ends instead of
  // waiting for ever.
  char c;
  while (err.find('\n') == std::string::npos && ::read(errPipe[0], &c, 1) == 1) err += c;
  ASSERT_EQ(err.rfind("pty: /dev/pts/", 0), 0u) << err;
  // "pty: " takes 5 characters and the newline 1. "pty: /dev/pts/3\n" has 16, so 10 are taken from
  // position 5: "/dev/pts/3".
  const std::string path = err.substr(5, err.size() - 6);
  const int reader = ::open(path.c_str(), O_RDONLY | O_NOCTTY);
  ASSERT_GE(reader, 0) << path;
  // The reader opens the terminal only after the program has announced it, so the program must
  // neither drop bytes written before that nor close its side before the last ones are read. The
  // read ends when the program's side is gone, and the size and byte checks below show a loss at
  // either end.
  const std::string got = readAll(reader);
  ::close(reader);
  int status = 0;
  ::waitpid(pid, &status, 0);
  ::close(errPipe[0]);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  // The size is checked on its own first: a short result points to lost bytes, an equal size with
  // a difference to changed ones.
  EXPECT_EQ(got.size(), expected.size());
  EXPECT_TRUE(got == expected) << "first difference at byte "
                               << std::mismatch(got.begin(), got.end(), expected.begin(), expected.end()).first -
                                      got.begin();
}

}  // namespace
