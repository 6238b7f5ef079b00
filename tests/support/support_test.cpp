// The helpers every other test leans on: a wrong checksum or a lost stream there would pass
// or fail tests for the wrong reason.
#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include "support/files.h"
#include "support/nmea_sentence.h"
#include "support/tool_run.h"

namespace {

using namespace testsupport;

TEST(TestSupport, NmeaSentenceCarriesTheChecksumOfItsBody) {
  const struct {
    const char* body;
    const char* sentence;
  } cases[] = {
      {"GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W",
       "$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6A\r\n"},
      {"GPTXT,f", "$GPTXT,f*05\r\n"},  // below 0x10: the leading zero stays
      {"", "$*00\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    EXPECT_EQ(nmeaSentence(c.body), c.sentence);
    // The sentence ends with two digits, CR and LF, so the checksum starts four characters from
    // the end: "05" in the second case.
    EXPECT_EQ(nmeaChecksum(c.body), std::string(c.sentence).substr(std::string(c.sentence).size() - 4, 2));
  }
}

TEST(TestSupport, FilesKeepEveryByte) {
  const std::string path = testing::TempDir() + "kartivo-support-bytes";
  // The explicit length of 6 keeps the zero byte and what follows it; built from the literal
  // alone, the string would stop after "a".
  const std::string bytes("a\0b\r\n\xff", 6);
  writeFile(path, bytes);
  EXPECT_EQ(readFile(path), bytes);
  EXPECT_EQ(readFile(path + ".missing"), "");
}

TEST(TestSupport, ProgramsEndAsTheyEnded) {
  const std::string file = testing::TempDir() + "kartivo-support-out";
  // Empties the file first: runProgram does not truncate it, so longer text from an earlier run
  // would remain after "kept".
  writeFile(file, "");
  RunOptions shortLimit, ownEnvironment, toFile;
  // Far below the 30 s of the sleep, so that case ends by the time limit and not by itself.
  shortLimit.timeoutSeconds = 0.2;
  // This list replaces the whole environment, so HOME is not passed on and the shell prints "1:".
  ownEnvironment.environment = std::vector<std::string>{"KARTIVO_X=1"};
  toFile.outputFile = file;
  // The programs run one after the other while this table is built; the loop below only compares
  // results.
  const struct {
    const char* label;
    ToolRun run;
    int status, signal;
    const char *out, *err;
  } cases[] = {
      {"streams apart", runShell("printf out; printf err >&2; exit 3"), 3, 0, "out", "err"},
      {"streams merged", runShell("(printf out; printf err >&2) 2>&1"), 0, 0, "outerr", ""},
      {"killed by a signal", runShell("kill -TERM $$"), -1, SIGTERM, "", ""},
      {"past its time", runProgram({"/bin/sleep", "30"}, shortLimit), -1, SIGKILL, "", ""},
      {"missing", runProgram({"/nonexistent/kartivo-tool"}), -1, 0, "", ""},
      {"its own environment", runProgram({"/bin/sh", "-c", "printf \"$KARTIVO_X:$HOME\""}, ownEnvironment), 0, 0,
       "1:", ""},
      {"output to a file", runProgram({"/bin/sh", "-c", "printf kept"}, toFile), 0, 0, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(c.run.status, c.status);
    EXPECT_EQ(c.run.signal, c.signal);
    EXPECT_EQ(c.run.out, c.out);
    EXPECT_EQ(c.run.err, c.err);
  }
  EXPECT_EQ(readFile(file), "kept");
}

}  // namespace
