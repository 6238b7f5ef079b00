/*
 * Exercises the platform layer on a POSIX system: locale lookup, clocks, program and data folders,
 * the sound player and the platform's command-line options. Much of what is tested is process-wide
 * state, namely environment variables, the installed clock and locale, and the folder overrides.
 * Each test that replaces some of it puts it back before it ends, through EnvGuard for the
 * environment and through a null or empty setter call for the rest. Tests that need real files
 * build them in a TempFolder.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <thread>

#include "platform/clock.h"
#include "platform/command_line.h"
#include "platform/program_folder.h"
#include "platform/settings_store.h"
#include "platform/sound.h"
#include "platform/user_locale.h"
#include "temp_folder.h"
#include "support/ticking_signal.h"

namespace {

// Sets environment variables for one test and puts them back afterwards.
class EnvGuard {
 public:
  // A null value unsets the variable, while "" sets it to an empty string; the tests rely on the
  // two being different. Only the first call for a name saves the old value, so a loop may set the
  // same variable again and again and the destructor still restores what was there before the
  // test.
  void set(const char* name, const char* value) {
    if (!saved_.count(name)) {
      const char* old = std::getenv(name);
      // The value is copied into a string at once, because the pointer from getenv may stop being
      // valid when setenv changes the environment.
      saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    if (value)
      ::setenv(name, value, 1);
    else
      ::unsetenv(name);
  }
  ~EnvGuard() {
    for (const auto& [name, value] : saved_) {
      if (value)
        ::setenv(name.c_str(), value->c_str(), 1);
      else
        ::unsetenv(name.c_str());
    }
  }

 private:
  // Original value by variable name; nullopt means the variable was not set, so it has to be
  // removed again and not restored as empty.
  std::map<std::string, std::optional<std::string>> saved_;
};

TEST(UserLocale, LocaleNames) {
  struct Case {
    const char* name;
    std::uint32_t lcid;
  };
  // The encoding after '.' and the modifier after '@' play no part, nor do letter case or '-' in
  // place of '_'. French with a region other than FR or CA gives 1033, like any other language
  // here. "french" and "frr_DE" make sure the language is compared as a whole and not by its first
  // two letters.
  const Case cases[] = {
      {"fr_FR.UTF-8", 1036}, {"fr_FR", 1036},
      {"fr_FR@euro", 1036},  {"fr_FR.ISO-8859-15@euro", 1036},
      {"fr", 1036},          {"fr.UTF-8", 1036},
      {"fr-FR", 1036},       {"FR_fr.utf8", 1036},
      {"fr_CA.UTF-8", 3084}, {"fr_CA", 3084},
      {"fr_BE.UTF-8", 1033}, {"fr_CH", 1033},
      {"en_US.UTF-8", 1033}, {"de_DE.UTF-8", 1033},
      {"C", 1033},           {"POSIX", 1033},
      {"C.UTF-8", 1033},     {"", 1033},
      {"french", 1033},      {"frr_DE", 1033},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(platform::lcidFromLocaleName(c.name), c.lcid);
  }
}

TEST(UserLocale, EnvironmentPrecedence) {
  struct Case {
    const char *all, *messages, *lang;
    std::uint32_t lcid;
  };
  // LC_ALL wins over LC_MESSAGES, which wins over LANG. An empty LC_ALL counts as unset (second
  // row), but one naming another language settles the matter even when the others say French
  // (fourth row).
  const Case cases[] = {
      {"fr_FR.UTF-8", "en_US.UTF-8", "en_US.UTF-8", 1036},
      {"", "fr_CA.UTF-8", "fr_FR.UTF-8", 3084},
      {nullptr, nullptr, "fr_FR.UTF-8", 1036},
      {"en_GB.UTF-8", "fr_FR.UTF-8", "fr_FR.UTF-8", 1033},
      {nullptr, nullptr, nullptr, 1033},
  };
  EnvGuard env;
  for (const Case& c : cases) {
    env.set("LC_ALL", c.all);
    env.set("LC_MESSAGES", c.messages);
    env.set("LANG", c.lang);
    EXPECT_EQ(platform::userDefaultLcid(), c.lcid);
  }
  // The last row left the other two variables unset, so LC_ALL alone decides here. It stays French
  // while the fixed locale is installed, which shows that an installed locale overrides the
  // environment.
  env.set("LC_ALL", "fr_FR.UTF-8");
  EXPECT_TRUE(platform::frenchUserInterface());
  platform::FixedUserLocale english(1033);
  platform::setUserLocale(&english);
  EXPECT_FALSE(platform::frenchUserInterface());
  // The installed locale is a local object passed by pointer, so it has to be detached before it
  // goes out of scope.
  platform::setUserLocale(nullptr);
}

TEST(Clock, FakeClockRunsOnVirtualTime) {
  // 2026-12-22 23:59:59.500 UTC, one hour ahead locally.
  const std::int64_t start = 1798588799500;
  platform::FakeClock fake(start, 3600);
  platform::setClock(&fake);
  // Device seconds are whole seconds with the local offset added: 1798588799500 ms becomes
  // 1798588799, then + 3600. The UTC time of day leaves the offset out and keeps the milliseconds.
  EXPECT_EQ(platform::clock().deviceSeconds(), static_cast<std::uint32_t>(1798588799 + 3600));
  EXPECT_EQ(platform::clock().utcTimeOfDay(), (platform::UtcTimeOfDay{23, 59, 59, 500}));
  // Moves the virtual time on by 600 ms: 500 + 600 = 1100 ms carries one second, which crosses
  // midnight and leaves 100 ms. The request is also recorded in sleeps().
  platform::clock().sleep(600);
  EXPECT_EQ(platform::clock().utcTimeOfDay(), (platform::UtcTimeOfDay{0, 0, 0, 100}));
  EXPECT_EQ(platform::clock().deviceSeconds(), static_cast<std::uint32_t>(1798588800 + 3600));
  EXPECT_EQ(fake.sleeps(), std::vector<std::uint32_t>{600});
  platform::setClock(nullptr);
  EXPECT_NE(&platform::clock(), &fake);
}

// Each tick interrupts the sleep (EINTR); it sleeps on for what is left.
TEST(Clock, SleepLastsItsTimeThroughSignals) {
  platform::SystemClock clock;
  kartivo_test::TickingSignal ticking;
  const std::int64_t start = clock.milliseconds();
  clock.sleep(80);
  // Only a lower bound is checked, since the scheduler may wake the thread later than asked.
  EXPECT_GE(clock.milliseconds() - start, 80);
  // Shows that signals really arrived; without them the check on the duration would prove nothing
  // about interrupted sleeps.
  EXPECT_GE(kartivo_test::TickingSignal::ticks(), 3);
}

TEST(ProgramFolder, ExecutableFolderAndOption) {
  // On Linux this link leads to the running binary, which gives an expected folder that does not
  // depend on the code under test.
  const std::string exe = std::filesystem::canonical("/proc/self/exe").string();
  const std::string folder = platform::executableFolder();
  EXPECT_EQ(folder, exe.substr(0, exe.rfind('/') + 1));
  EXPECT_EQ(platform::programFolder(), folder);

  // The override gets a final '/' when it lacks one and no second one when it has it. An empty
  // string drops the override, which also keeps it from reaching later tests.
  platform::setProgramFolder("/Data/Kartivo Runs");
  EXPECT_EQ(platform::programFolder(), "/Data/Kartivo Runs/") << "the path must keep its case";
  platform::setProgramFolder("/Data/");
  EXPECT_EQ(platform::programFolder(), "/Data/");
  platform::setProgramFolder("");
  EXPECT_EQ(platform::programFolder(), folder);
}

// An installed program (its file in a bin folder) keeps its data in the user's data
// folder; a program in its build folder keeps the folder of its file.
TEST(ProgramFolder, InstalledProgramsUseTheUsersDataFolder) {
  // The last folder of the path must be exactly "bin": "bin-tools" and "cabin" rule out a match on
  // the start or the end of the name.
  struct Case {
    const char* folder;
    bool installed;
  } cases[] = {
      {"/usr/bin/", true},
      {"/usr/local/bin/", true},
      {"/home/ana/.local/bin/", true},
      {"/home/ana/kartivo/build/src/app/", false},
      {"/home/ana/bin-tools/", false},
      {"/home/ana/cabin/", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(platform::isInstalledProgramFolder(c.folder), c.installed) << c.folder;

  EnvGuard env;
  // An absolute XDG_DATA_HOME is used with or without a final '/'. When it is empty or unset, the
  // folder falls back to .local/share under HOME.
  struct Home {
    const char* xdgDataHome;
    const char* home;
    std::string folder;
  } homes[] = {
      {"/srv/data", "/home/ana", "/srv/data/kartivo/"},
      {"/srv/data/", "/home/ana", "/srv/data/kartivo/"},
      {"relative/data", "/home/ana", "/home/ana/.local/share/kartivo/"},  // relative values are ignored
      {"", "/home/ana/", "/home/ana/.local/share/kartivo/"},
      {nullptr, "/home/ana", "/home/ana/.local/share/kartivo/"},
  };
  for (const Home& h : homes) {
    env.set("XDG_DATA_HOME", h.xdgDataHome);
    env.set("HOME", h.home);
    EXPECT_EQ(platform::userDataFolder(), h.folder) << (h.xdgDataHome ? h.xdgDataHome : "(unset)");
  }

  // This test program runs from its build folder: the folder of its file, no data folder.
  EXPECT_FALSE(platform::usesUserDataFolder());
  // Holds although the loop above left HOME pointing elsewhere: the environment has no say for a
  // program that is not installed.
  EXPECT_EQ(platform::programFolder(), platform::executableFolder());
}

TEST(ProgramFolder, CreateFoldersMakesTheMissingOnes) {
  TempFolder dir;
  // Four levels are missing here, from "home" down to "kartivo", so one call has to create the
  // parents as well.
  const std::string data = dir.file("home/.local/share/kartivo/");
  EXPECT_TRUE(platform::createFolders(data));
  struct stat st {};
  ASSERT_EQ(::stat(data.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  // The mask drops the file type bits that st_mode also holds; 0700 leaves the folder to its owner
  // alone.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_TRUE(platform::createFolders(data)) << "an existing folder is fine";
  dir.write("plain", "x");
  // A plain file can neither be a parent on the way nor count as the folder itself, and an empty
  // path is refused.
  EXPECT_FALSE(platform::createFolders(dir.file("plain") + "/kartivo/"));
  EXPECT_FALSE(platform::createFolders(dir.file("plain")));
  EXPECT_FALSE(platform::createFolders(""));
}

TEST(ProgramFolder, FindFilesWithSuffix) {
  TempFolder dir;
  for (const char* name : {"test.resultat.txt", "circuit.resultat.txt", "Zolder.resultat.txt", "a.rel.txt",
                           "old.resultat.txt.bak", "double.resultat.txt.resultat.txt"})
    dir.write(name, "x");
  // A folder is left out even when its name matches, while a link to a regular file is listed.
  std::filesystem::create_directory(dir.file("folder.resultat.txt"));
  std::filesystem::create_symlink(dir.file("test.resultat.txt"), dir.file("link.resultat.txt"));

  // The order is by byte value, so "Zolder" comes before "circuit". A name that merely contains
  // the suffix, such as the .bak file, does not match.
  EXPECT_EQ(platform::findFilesWithSuffix(dir.path(), ".resultat.txt"),
            (std::vector<std::string>{"Zolder.resultat.txt", "circuit.resultat.txt", "double.resultat.txt.resultat.txt",
                                      "link.resultat.txt", "test.resultat.txt"}));
  EXPECT_EQ(platform::findFilesWithSuffix(dir.path(), ".rel.txt"), std::vector<std::string>{"a.rel.txt"});
  EXPECT_TRUE(platform::findFilesWithSuffix(dir.file("missing"), ".rel.txt").empty());

  // Both copies of the suffix go, not just the last one.
  EXPECT_EQ(platform::nameBeforeSuffix("double.resultat.txt.resultat.txt", ".resultat.txt"), "double");
  EXPECT_EQ(platform::nameBeforeSuffix("circuit.log.txt", ".log.txt"), "circuit");
}

// The real player against a stand-in aplay on PATH: the file name reaches it as one
// argument, untouched by any shell, after "--".
TEST(Sound, SystemPlayerRunsAplayWithoutAShell) {
  TempFolder dir;
  const std::string record = dir.file("args.txt");
  // The script writes each argument on its own line, so a name split at its spaces would show up
  // as extra lines.
  dir.write("aplay", "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + record + "'\n");
  ::chmod(dir.file("aplay").c_str(), 0755);
  // A shell would split this name at the spaces and replace the $(...) part, and the recorded
  // argument would no longer equal the path.
  const std::string sound = dir.file("go $(touch pwned).wav");
  dir.write("go $(touch pwned).wav", "RIFF");

  EnvGuard env;
  const char* path = std::getenv("PATH");
  env.set("PATH", (dir.path() + ":" + (path ? path : "/usr/bin:/bin")).c_str());
  {
    platform::SystemSoundPlayer player;
    player.play(dir.file("missing.wav"));  // nothing happens
    player.play(sound);
    // Waits up to 200 * 10 ms = 2 s for the player's process, and stops as soon as the record
    // exists.
    for (int i = 0; i < 200 && !dir.exists("args.txt"); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // The redirection creates the record before the loop in the script has written to it, so its
    // content gets a little more time.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_EQ(dir.read("args.txt"), "-q\n--\n" + sound + "\n");
  EXPECT_FALSE(dir.exists("pwned"));

  // No aplay at all: nothing happens either.
  env.set("PATH", dir.file("nothing-here").c_str());
  platform::SystemSoundPlayer player;
  player.play(sound);
}

}  // namespace

namespace {

TEST(CommandLine, PlatformOptionsAreTakenOut) {
  // Covers both ways to give a value: as the next argument and after '='. Arguments the platform
  // does not know stay in their order, the program name included.
  const char* argv[] = {"kartivo", "--config-dir", "/cfg", "--fullscreen", "--program-folder=/Data/Runs", "x"};
  std::string error;
  const std::vector<std::string> rest = platform::takePlatformOptions(6, argv, &error);
  EXPECT_EQ(rest, (std::vector<std::string>{"kartivo", "--fullscreen", "x"}));
  EXPECT_EQ(error, "");
  EXPECT_EQ(platform::configFolder(), "/cfg/");
  EXPECT_EQ(platform::programFolder(), "/Data/Runs/");

  // The option is last and has no value: it is still taken out of the result, and the error text
  // tells what is missing.
  const char* missing[] = {"kartivo", "--program-folder"};
  EXPECT_EQ(platform::takePlatformOptions(2, missing, &error), std::vector<std::string>{"kartivo"});
  EXPECT_EQ(error, "--program-folder needs a folder");
  // Both folders are process-wide, so the overrides are dropped for the tests that follow.
  platform::setConfigFolderOption("");
  platform::setProgramFolder("");
}

}  // namespace
