// kartivo-nmea end to end through the program: its output line, and its receiver summary.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "nmea_scan.h"
#include "support/child_process.h"
#include "support/files.h"
#include "support/nmea_sentence.h"
#include "support/tool_run.h"

namespace {

using testsupport::ChildProcess;
using testsupport::nmeaSentence;
using testsupport::readFile;
using testsupport::ToolRun;

const std::string Tool = KARTIVO_BINARY_DIR "/tools/kartivo-nmea/kartivo-nmea";

// Runs the tool on a file under a French locale (numbers must not follow it).
ToolRun runOnFile(const std::string& path, const std::string& options = "") {
  // LC_ALL overrules the other locale variables, and the quotes keep paths with spaces in one
  // piece.
  const ToolRun run = testsupport::runShell("LC_ALL=fr_FR.UTF-8 '" + Tool + "' " + options + " '" + path + "'");
  EXPECT_EQ(run.status, 0);
  return run;
}

ToolRun run(const std::string& input, const std::string& options = "") {
  // Process id and test name keep tests that run at the same time from sharing an input file; a
  // second run within one test overwrites the first one's.
  const std::string path =
      testing::TempDir() + "kartivo-nmea-" + std::to_string(::getpid()) + "-" +
      testing::UnitTest::GetInstance()->current_test_info()->name() + ".nmea";
  // The unnamed stream is closed at the end of this statement, so the input is written out before
  // the tool opens it.
  std::ofstream(path, std::ios::binary) << input;
  return runOnFile(path, options);
}

std::string runOn(const std::string& input) { return run(input).out; }

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

TEST(NmeaTool, PrintsTheDocumentedLineForAGgaRmcPair) {
  // The time and its hundredths come from the GGA, as this RMC has whole seconds only. The speed
  // is 22.4 * 1.852 = 41.48 km/h. The satellites are the five channels filled in the GSA, not the
  // 08 of the GGA.
  const std::string input = nmeaSentence("GPGGA,123519.46,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,") +
                            nmeaSentence("GPGSA,A,3,04,05,,09,12,,,24,,,,,2.5,1.3,2.1") +
                            nmeaSentence("GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W");
  // X and Y computed independently with the plane's constants.
  EXPECT_EQ(runOn(input), "12:35:19.46;48.117300;11.516667;545.40;41.48;5;4172721.093358;850213.813920\n");
}

TEST(NmeaTool, TwoRmcInOneReadGiveTwoLinesWithTheGgaInForce) {
  // Each line must show the GGA that came before its own RMC, although both pairs arrive together.
  // The second GGA lies 0.060 / 60 = 0.001 degrees west, and its altitude of 12.5 also moves X. No
  // GSA is sent, so the 8 satellites are the GGA's.
  const std::string input = nmeaSentence("GPGGA,000001.0,0000.000,N,00000.000,E,1,08,0.9,0,M,,M,,") +
                            nmeaSentence("GPRMC,000001,A,0000.000,N,00000.000,E,1.0,0,010126,,") +
                            nmeaSentence("GPGGA,000001.5,0000.000,S,00000.060,W,1,08,0.9,12.5,M,,M,,") +
                            nmeaSentence("GPRMC,000001,A,0000.000,N,00000.000,E,2.0,0,010126,,");
  ASSERT_LT(input.size(), 255u);  // one read of the 10 ms timer
  EXPECT_EQ(runOn(input),
            "00:00:01.00;0.000000;0.000000;0.00;1.85;8;6378137.000000;0.000000\n"
            "00:00:01.50;-0.000000;-0.001000;12.50;3.70;8;6378149.499029;-111.319709\n");
}

// A multi-constellation receiver: GN talker, one GSA per system, GSV per system, 10 Hz.
std::string gnReceiver(int cycles) {
  std::string s;
  for (int i = 0; i < cycles; ++i) {
    char time[16];
    // Ten cycles make a second: cycle 29 gives 120002.90. Beyond 600 cycles the seconds would pass
    // 59.
    std::snprintf(time, sizeof time, "1200%02d.%d0", i / 10, i % 10);
    const std::string t = time;
    s += nmeaSentence("GNRMC," + t + ",A,4807.038,N,01131.000,E,10.0,84.4,230394,,,A");
    s += nmeaSentence("GNGGA," + t + ",4807.038,N,01131.000,E,1,10,0.9,545.4,M,46.9,M,,");
    // Six satellites here and four in the next sentence add up to 10, the number the GGA gives as
    // well.
    s += nmeaSentence("GNGSA,A,3,02,05,09,12,15,18,,,,,,,1.8,0.9,1.5");
    s += nmeaSentence("GNGSA,A,3,65,71,72,80,,,,,,,,,1.8,0.9,1.5");
    s += nmeaSentence("GPGSV,1,1,02,02,45,111,42,05,15,270,38");
    s += nmeaSentence("GLGSV,1,1,01,65,30,100,40");
  }
  return s;
}

TEST(NmeaToolSummary, ExplainsAMultiConstellationReceiver) {
  std::string input = gnReceiver(30);
  std::string bad = nmeaSentence("GPGSV,1,1,02,02,45,111,42,05,15,270,38");
  // Replaces the last checksum digit by a different one that is still hexadecimal, so the sentence
  // must count as a checksum failure.
  bad[bad.size() - 3] = bad[bad.size() - 3] == '0' ? '1' : '0';
  input += bad;
  const ToolRun r = run(input, "--summary");
  const std::vector<std::string> out = lines(r.out);
  ASSERT_EQ(out.size(), 30u);  // one line per RMC, nothing else on standard output
  // RMC comes first in each cycle: the line holds the RMC's own time and position (newer
  // than the GGA's) with the altitude and satellites of the cycle before.
  EXPECT_EQ(out[0], "12:00:00.00;48.117300;11.516667;0.00;18.52;0;4172364.310885;850141.117619");
  // The first line shows altitude 0.00 and 0 satellites because no cycle came before it. Here both
  // are known, and the altitude also changes X and Y, though latitude and longitude are the same.
  EXPECT_EQ(out[29], "12:00:02.90;48.117300;11.516667;545.40;18.52;10;4172721.093358;850213.813920");
  // 30 cycles of six sentences make 180; the spoiled one is counted only as a failure. GSV is seen
  // but not decoded. The times run over 29 steps in 2.9 s, which is 10 Hz, and the lowest
  // satellite count, 0, belongs to the first RMC.
  EXPECT_EQ(r.err,
            "kartivo-nmea summary\n"
            "sentences seen: 180\n"
            "  GL: GSV 30\n"
            "  GN: GGA 30, GSA 60, RMC 30\n"
            "  GP: GSV 30\n"
            "decoded: GGA 30, GSA 60, RMC 30\n"
            "checksum failures: 1\n"
            "fix rate: RMC 10.0 Hz, GGA 10.0 Hz\n"
            "satellites used: 10 at the last RMC (0 to 10)\n");
  // Without --summary, standard error stays quiet.
  EXPECT_EQ(run(input).err, "");
}

// An input and the exact hints it must give, in their order; an empty list means that no hint may
// appear.
struct HintCase {
  const char* label;
  std::string input;
  std::vector<std::string> hints;
};

TEST(NmeaToolSummary, HintsSayWhyNothingWouldBeTimed) {
  std::string rmcGga, gsaLessFew, rmcOnlyVoid, fewSatellites, otherTalker;
  for (int i = 0; i < 5; ++i) {
    const std::string t = "12000" + std::to_string(i);
    rmcGga += nmeaSentence("GPRMC," + t + ",A,4807.038,N,01131.000,E,10.0,84.4,230394,,,A") +
              nmeaSentence("GPGGA," + t + ",4807.038,N,01131.000,E,1,10,0.9,545.4,M,46.9,M,,");
    // The GGA comes first here, so its count of 3 is already in force at the first RMC.
    gsaLessFew += nmeaSentence("GPGGA," + t + ",4807.038,N,01131.000,E,1,03,0.9,545.4,M,46.9,M,,") +
                  nmeaSentence("GPRMC," + t + ",A,4807.038,N,01131.000,E,10.0,84.4,230394,,,A");
    rmcOnlyVoid += nmeaSentence("GPRMC," + t + ",V,,,,,,,230394,,,N");
    fewSatellites += nmeaSentence("GPRMC," + t + ",A,4807.038,N,01131.000,E,10.0,84.4,230394,,,A") +
                     nmeaSentence("GPGGA," + t + ",4807.038,N,01131.000,E,1,04,0.9,545.4,M,46.9,M,,") +
                     nmeaSentence("GPGSA,A,3,02,05,09,12,,,,,,,,,1.8,0.9,1.5");
    // II is not a decoded talker, so these sentences are seen but give no RMC.
    otherTalker += nmeaSentence("IIRMC," + t + ",A,4807.038,N,01131.000,E,10.0,84.4,230394,,,A");
  }
  const std::string noGga = "hint: no GGA sentence: positions from valid RMC only, no altitude";
  const std::string nothingCounts = "hint: no GSA nor GGA counts satellites: switch the signal check off";
  // The limit is strict: four satellites still bring the hint, ten do not. Hints can come
  // together, but when no sentence is found at all, that one stands alone and the missing GGA and
  // GSA are not mentioned.
  const HintCase cases[] = {
      // GGA counts the satellites of a receiver that sends no GSA: 10, enough.
      {"GSA-less receiver", rmcGga, {}},
      {"GSA-less receiver with few satellites",
       gsaLessFew,
       {"hint: at most 3 satellites used: the signal check needs more than 4"}},
      {"no fix yet", rmcOnlyVoid, {noGga, nothingCounts, "hint: fix status V: no fix yet"}},
      {"too few satellites", fewSatellites, {"hint: at most 4 satellites used: the signal check needs more than 4"}},
      {"a talker not decoded", otherTalker, {"hint: no RMC sentence: no fix is ever taken", noGga, nothingCounts}},
      {"nothing at all", "\x01\x02garbage\r\n", {"hint: no NMEA sentence: check the port and its baud rate"}},
      {"a complete receiver", gnReceiver(10), {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const ToolRun r = run(c.input, "--summary");
    std::vector<std::string> hints;
    // Keeps only lines that begin with the prefix; the rest of the summary is compared in full by
    // other tests.
    for (const std::string& line : lines(r.err))
      if (line.rfind("hint: ", 0) == 0) hints.push_back(line);
    EXPECT_EQ(hints, c.hints) << r.err;
  }
}

TEST(NmeaToolSummary, GsaLessCaptureInFull) {
  std::string input;
  for (int i = 0; i < 4; ++i) {
    const std::string t = "23595" + std::to_string(8 + i);  // across midnight at 1 Hz
    // The first two cycles use 235958 and 235959, the next two 000000 and 000001. The time of day
    // jumps back, yet the rate must still come out as 1.0 Hz.
    input += nmeaSentence("GPRMC," + (i < 2 ? t : "00000" + std::to_string(i - 2)) +
                          ",A,4807.038,N,01131.000,E,10.0,84.4,230394,,,A");
    input += nmeaSentence("GPGGA," + (i < 2 ? t : "00000" + std::to_string(i - 2)) +
                          ",4807.038,N,01131.000,E,1,10,0.9,545.4,M,46.9,M,,");
  }
  const ToolRun r = run(input, "--summary");
  EXPECT_EQ(lines(r.out).size(), 4u);
  // The RMC leads each cycle, so the first one finds no count yet, hence the range from 0; the
  // last one has the 10 of the GGA before it.
  EXPECT_EQ(r.err,
            "kartivo-nmea summary\n"
            "sentences seen: 8\n"
            "  GP: GGA 4, RMC 4\n"
            "decoded: GGA 4, GSA 0, RMC 4\n"
            "checksum failures: 0\n"
            "fix rate: RMC 1.0 Hz, GGA 1.0 Hz\n"
            "satellites used: 10 at the last RMC (0 to 10), from GGA (no GSA)\n");
}

// The receiver check on a port: a run that ends by its time prints the summary.
TEST(NmeaToolSummary, PortRunEndsWithTheSummary) {
  int master = -1, slave = -1;
  char name[256] = {};
  // Makes a pseudo-terminal pair: the tool opens the slave by its path as if it were the
  // receiver's port, and the test writes to the master.
  ASSERT_EQ(::openpty(&master, &slave, name, nullptr, nullptr), 0);
  ::fcntl(master, F_SETFD, FD_CLOEXEC);
  ::close(slave);  // only the tool keeps the slave open
  ChildProcess tool({Tool, "--port", name, "--seconds", "1.5"});
  ASSERT_TRUE(tool.started());
  // Play the receiver while the tool has the port open (the master sees no hang-up).
  const std::string second = gnReceiver(10);
  // 1.3 s of writing against a run of 1.5 s leaves the tool time to read what is still waiting.
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(1300);
  while (std::chrono::steady_clock::now() < end) {
    pollfd f{master, POLLOUT, 0};
    // On Linux the master reports a hang-up while nobody holds the slave open, so until the tool
    // has opened it the loop waits 10 ms and asks again.
    if (::poll(&f, 1, 0) >= 0 && !(f.revents & POLLHUP)) {
      if (::write(master, second.data(), second.size()) < 0) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  EXPECT_EQ(tool.wait(20), 0);
  ::close(master);
  const std::string out = tool.out;
  const std::string summary = tool.err;
  // How many writes get through depends on timing, so only a lower bound is checked: a single
  // write already holds ten RMC. The summary below is checked for its shape, not its numbers, for
  // the same reason.
  EXPECT_GE(lines(out).size(), 10u);
  EXPECT_EQ(summary.rfind("kartivo-nmea summary\n", 0), 0u) << summary;
  EXPECT_NE(summary.find("\n  GN: GGA "), std::string::npos) << summary;
  EXPECT_NE(summary.find("\ndecoded: GGA "), std::string::npos) << summary;
}

// Every capture of ../shared/data/gpsd with a GN talker: one line per RMC, with the
// satellites of the GSA sentences before it added up.
TEST(NmeaToolCaptures, EveryGnCaptureGivesItsFixesWithSummedSatellites) {
  const std::filesystem::path folder = nmeascan::dataFolder() / "gpsd";
  if (!std::filesystem::is_directory(folder)) GTEST_SKIP() << "no captures at " << folder;
  int gnCaptures = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string text = readFile(entry.path());
    if (text.find("$GN") == std::string::npos) continue;
    ++gnCaptures;
    SCOPED_TRACE(entry.path().filename().string());
    // The expected values come from a separate reading of the same bytes, so an error in the
    // parser cannot repeat itself in them.
    const nmeascan::Expected e = nmeascan::expect(text);
    const ToolRun r = runOnFile(entry.path().string(), "--summary");
    const std::vector<std::string> out = lines(r.out);
    // The loop uses the line number as an index into satellitesAtRmc, so a difference in length
    // has to stop the test here.
    ASSERT_EQ(out.size(), e.satellitesAtRmc.size());
    for (std::size_t i = 0; i < out.size(); ++i) {
      // hh:mm:ss.cc;latitude;longitude;altitude;km/h;satellites;X;Y
      std::string satellites;
      std::istringstream cells(out[i]);
      // Each read overwrites the one before, which leaves the sixth cell, the satellites.
      for (int k = 0; k < 6; ++k) std::getline(cells, satellites, ';');
      ASSERT_EQ(satellites, std::to_string(e.satellitesAtRmc[i])) << "RMC " << i << ": " << out[i];
    }
    EXPECT_NE(r.err.find("decoded: GGA " + std::to_string(e.gga) + ", GSA " + std::to_string(e.gsa) + ", RMC " +
                         std::to_string(e.rmc) + "\n"),
              std::string::npos)
        << r.err;
  }
  // Without this, a folder where no file has a GN talker would pass with nothing checked.
  EXPECT_GE(gnCaptures, 25);
}

}  // namespace
