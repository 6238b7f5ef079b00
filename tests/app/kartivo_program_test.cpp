// The kartivo program started where no window can open: it says so and ends with status 1
// instead of aborting inside Qt.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "support/tool_run.h"

extern char** environ;

namespace {

using ProgramRun = testsupport::ToolRun;

// Runs the program with the environment less the display variables, plus `extra`.
ProgramRun runKartivo(const std::vector<std::string>& extra,
                      const std::string& configDir = "/nonexistent/kartivo-test-config") {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    if (entry.rfind("DISPLAY=", 0) == 0 || entry.rfind("WAYLAND_DISPLAY=", 0) == 0 ||
        entry.rfind("QT_QPA_PLATFORM=", 0) == 0 || entry.rfind("KARTIVO_CONFIG_DIR=", 0) == 0)
      continue;
    env.push_back(entry);
  }
  env.push_back("KARTIVO_CONFIG_DIR=" + configDir);
  for (const std::string& e : extra) env.push_back(e);
  testsupport::RunOptions options;
  options.environment = env;
  return testsupport::runProgram({KARTIVO_PROGRAM}, options);
}

// A display number no X server on this machine uses (no socket, no lock file).
int unusedDisplay() {
  for (int n = 99; n < 1000; ++n) {
    struct stat st {};
    const std::string socket = "/tmp/.X11-unix/X" + std::to_string(n), lock = "/tmp/.X" + std::to_string(n) + "-lock";
    if (::stat(socket.c_str(), &st) != 0 && ::stat(lock.c_str(), &st) != 0) return n;
  }
  return -1;
}

TEST(KartivoProgram, SaysWhenTheDisplayCannotBeReached) {
  const int display = unusedDisplay();
  ASSERT_GT(display, 0);
  struct Case {
    std::vector<std::string> environment;
    std::string named;
  } cases[] = {
      {{"DISPLAY=:" + std::to_string(display)}, "(DISPLAY=:" + std::to_string(display) + ")"},
      // A platform this Qt has no plugin for.
      {{"QT_QPA_PLATFORM=kartivo-none", "DISPLAY=:" + std::to_string(display)},
       "(QT_QPA_PLATFORM=kartivo-none, DISPLAY=:" + std::to_string(display) + ")"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.named);
    const ProgramRun r = runKartivo(c.environment);
    EXPECT_EQ(r.signal, 0) << r.err;
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("kartivo: cannot open the display " + c.named), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("xvfb-run"), std::string::npos) << r.err;
  }
}

// A file where the settings folder (or one of its parents) should be is named at start.
TEST(KartivoProgram, NamesASettingsFolderThatIsAFile) {
  const std::string file = testing::TempDir() + "kartivo-config-is-a-file";
  std::FILE* f = std::fopen(file.c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  for (const std::string& folder : {file, file + "/kartivo"}) {
    SCOPED_TRACE(folder);
    const ProgramRun r = runKartivo({}, folder);
    EXPECT_EQ(r.status, 1) << r.err;  // no display
    EXPECT_NE(r.err.find("kartivo: the settings folder " + folder + "/ cannot be used (" + file + " is a file)"),
              std::string::npos)
        << r.err;
  }
  // A folder that is only missing says nothing of the kind.
  EXPECT_EQ(runKartivo({}).err.find("settings folder"), std::string::npos);
}

}  // namespace
