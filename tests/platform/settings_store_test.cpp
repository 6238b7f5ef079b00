#include "platform/settings_store.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <set>

#include "common/file_replace.h"
#include "temp_folder.h"

using platform::FileSettingsStore;
using platform::MemorySettingsStore;
using platform::SettingsBatch;
using platform::SettingsStore;

namespace {

std::vector<std::uint8_t> bytes(std::initializer_list<int> list) {
  std::vector<std::uint8_t> out;
  for (int b : list) out.push_back(static_cast<std::uint8_t>(b));
  return out;
}

std::string repeat(const std::string& unit, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += unit;
  return out;
}

// Writes in one batch, reads back through a second store object on the same folder.
TEST(FileSettingsStore, EveryTypeSurvivesTheFile) {
  TempFolder dir;
  const std::string awkward = "piste \"nord\"\\sud\n\tfin\x01 \xC3\xA9t\xC3\xA9 \xF0\x9F\x8F\x81";
  {
    FileSettingsStore store(dir.path());
    SettingsBatch key(store);
    ASSERT_TRUE(key.isOpen());
    key->writeDword("Ajout", 1);
    key->writeDword("Big", 0xFFFFFFFFu);
    key->writeString("Fichier", awkward);
    key->writeString("Vehicule", "");
    key->writeBytes("ParamOBD", bytes({0x0C, 0x0D, 0x00, 0xFF}));
    key->writeBytes("Empty", {});
    key->writeString("Cut", std::string("abc\0def", 7));
    ASSERT_TRUE(key.close());
  }
  FileSettingsStore again(dir.path());
  SettingsBatch key(again);
  ASSERT_TRUE(key.isOpen());
  EXPECT_EQ(key->readDword("Ajout"), 1u);
  EXPECT_EQ(key->readDword("Big"), 0xFFFFFFFFu);
  EXPECT_EQ(key->readString("Fichier"), awkward);
  EXPECT_EQ(key->readString("Vehicule"), "");
  EXPECT_EQ(key->readBytes("ParamOBD"), bytes({0x0C, 0x0D, 0x00, 0xFF}));
  EXPECT_EQ(key->readBytes("Empty"), bytes({}));
  EXPECT_EQ(key->readString("Cut"), "abc");
  // Names are found whatever their case, as in the original key.
  EXPECT_EQ(key->readDword("AJOUT"), 1u);
  EXPECT_FALSE(key->readDword("Absent").has_value());
  EXPECT_FALSE(again.lastLoadDamaged());
}

TEST(FileSettingsStore, FileIsReadableText) {
  TempFolder dir;
  FileSettingsStore store(dir.path());
  ASSERT_TRUE(store.open());
  store.writeString("Port", "3");
  store.writeDword("Ajout", 10);
  store.writeBytes("ParamOBD", bytes({0x0c, 0x0d}));
  ASSERT_TRUE(store.close());
  const std::string text = dir.read("settings.txt");
  EXPECT_NE(text.find("[Software\\Kartivo]\n\"Port\"=\"3\"\n\"Ajout\"=dword:0000000a\n\"ParamOBD\"=hex:0c,0d\n"),
            std::string::npos)
      << text;
}

// Reads keep the limits of the original key whatever was written.
TEST(SettingsStore, ReadLimits) {
  struct Case {
    const char* label;
    std::string text;
    bool present;
  };
  const Case cases[] = {
      {"199 characters", std::string(199, 'a'), true},
      {"200 characters", std::string(200, 'a'), false},
      {"199 two-byte characters", repeat("\xC3\xA9", 199), true},
      {"99 astral characters and one (199 units)", repeat("\xF0\x9F\x8F\x81", 99) + "a", true},
      {"100 astral characters (200 units)", repeat("\xF0\x9F\x8F\x81", 100), false},
  };
  MemorySettingsStore store;
  ASSERT_TRUE(store.open());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    store.writeString("S", c.text);
    EXPECT_EQ(store.readString("S").has_value(), c.present);
  }

  store.writeBytes("B", std::vector<std::uint8_t>(50, 7));
  EXPECT_EQ(store.readBytes("B"), std::vector<std::uint8_t>(50, 7));
  store.writeBytes("B", std::vector<std::uint8_t>(51, 7));
  EXPECT_FALSE(store.readBytes("B").has_value());

  // A DWORD read takes the data of any value that fits in 4 bytes.
  store.writeBytes("D", bytes({0x01, 0x02}));
  EXPECT_EQ(store.readDword("D"), 0x0201u);
  store.writeString("D", "1");  // UTF-16 "1" and its terminator: 31 00 00 00
  EXPECT_EQ(store.readDword("D"), 0x31u);
  store.writeBytes("D", bytes({1, 2, 3, 4, 5}));
  EXPECT_FALSE(store.readDword("D").has_value());
  store.close();
}

TEST(SettingsStore, BatchRules) {
  MemorySettingsStore store;
  // Outside a batch nothing is read or written.
  EXPECT_FALSE(store.writeDword("Log", 1));
  EXPECT_TRUE(store.stored().empty());

  ASSERT_TRUE(store.open());
  store.writeDword("Log", 1);
  EXPECT_EQ(store.readDword("Log"), 1u);  // visible within the batch
  EXPECT_TRUE(store.close());
  EXPECT_FALSE(store.readDword("Log").has_value());
  EXPECT_EQ(store.saveCount(), 1);

  // A batch that only reads keeps nothing.
  ASSERT_TRUE(store.open());
  EXPECT_EQ(store.readDword("Log"), 1u);
  EXPECT_TRUE(store.close());
  EXPECT_EQ(store.saveCount(), 1);

  // A save that fails leaves the values from before the batch.
  store.setSaveFails(true);
  ASSERT_TRUE(store.open());
  store.writeDword("Log", 0);
  EXPECT_FALSE(store.close());
  store.setSaveFails(false);
  ASSERT_TRUE(store.open());
  EXPECT_EQ(store.readDword("Log"), 1u);
  store.close();

  // An unopenable key reads nothing and drops writes.
  store.setOpenable(false);
  EXPECT_FALSE(store.open());
  EXPECT_FALSE(store.readDword("Log").has_value());
  EXPECT_FALSE(store.writeDword("Log", 5));
  store.setOpenable(true);
  ASSERT_TRUE(store.open());
  EXPECT_EQ(store.readDword("Log"), 1u);
  store.close();
}

// A batch opened inside another (the device table read while settings are being
// written) must not drop the outer batch's writes.
TEST(SettingsStore, NestedBatchJoinsTheOuterOne) {
  MemorySettingsStore store;
  ASSERT_TRUE(store.open());
  store.writeString("Port", "3");
  {
    SettingsBatch inner(store);
    ASSERT_TRUE(inner.isOpen());
    EXPECT_EQ(inner->readString("Port"), "3");
    inner->writeString("Device3", "/dev/gps");
  }
  EXPECT_EQ(store.saveCount(), 0);
  EXPECT_TRUE(store.isOpen());
  store.writeString("Baud", "4800");
  ASSERT_TRUE(store.close());
  EXPECT_FALSE(store.isOpen());
  EXPECT_EQ(store.saveCount(), 1);
  ASSERT_TRUE(store.open());
  EXPECT_EQ(store.readString("Port"), "3");
  EXPECT_EQ(store.readString("Device3"), "/dev/gps");
  EXPECT_EQ(store.readString("Baud"), "4800");
  store.close();
}

// Whatever a file holds, parsing gives values that the written form gives back exactly.
// The inputs are lines of the file's shape with random names, values and corruptions.
TEST(SettingsFile, AnyTextParsesAndWritesBackStably) {
  std::uint32_t seed = 12345;
  auto next = [&seed](std::uint32_t range) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) % range;
  };
  const std::string atoms[] = {"a",          "Port",     "\\\\", "\\\"", "\\n", "\\x41",
                               "\\xc3\\xa9", "\xC3\xA9", "\x80", " ",    "\t",  "=",
                               ",",          ";",        "0",    "f",    "\\q", std::string(1, '\0')};
  auto atomsText = [&](int count) {
    std::string t;
    for (int k = 0; k < count; ++k) t += next(5) == 0 ? std::string(1, static_cast<char>(next(256))) : atoms[next(18)];
    return t;
  };
  int understood = 0;
  for (int round = 0; round < 3000; ++round) {
    std::string text = next(4) == 0 ? "[Software\\Kartivo]\r\n" : "";
    for (int line = static_cast<int>(next(6)); line > 0; --line) {
      std::string l = "\"" + atomsText(static_cast<int>(next(4))) + "\"=";
      switch (next(3)) {
        case 0: l += "dword:" + std::string("0123456789abcdefABCDEFxyz").substr(next(20), next(10)); break;
        case 1: {
          l += "hex:";
          for (int b = static_cast<int>(next(5)); b > 0; --b) l += (b > 1 ? "0c," : "ff");
          break;
        }
        default: l += "\"" + atomsText(static_cast<int>(next(6))) + "\""; break;
      }
      if (next(5) == 0 && !l.empty()) l[next(static_cast<std::uint32_t>(l.size()))] = static_cast<char>(next(256));
      text += l + (next(2) ? "\n" : "\r\n");
    }
    bool damaged = false;
    const platform::SettingValues values = platform::parseSettingsFile(text, &damaged);
    if (!values.empty()) ++understood;
    bool again = true;
    const platform::SettingValues reread = platform::parseSettingsFile(platform::formatSettingsFile(values), &again);
    ASSERT_FALSE(again) << "written form not understood for input #" << round;
    ASSERT_EQ(reread, values) << "input #" << round;
  }
  EXPECT_GT(understood, 1000) << "the inputs hardly ever reach the value parsers";
}

TEST(FileSettingsStore, MissingFileIsAnEmptyKeyAndLoadsCreateNothing) {
  TempFolder dir;
  FileSettingsStore store(dir.path() + "not/yet/made");
  ASSERT_TRUE(store.open());
  EXPECT_TRUE(store.values().empty());
  EXPECT_TRUE(store.close());
  EXPECT_FALSE(dir.exists("not"));
  // The first save creates the folders.
  ASSERT_TRUE(store.open());
  store.writeString("Port", "2");
  ASSERT_TRUE(store.close());
  EXPECT_TRUE(dir.exists("not/yet/made/settings.txt"));
}

// The new file replaces the old one only once complete: a write that fails half-way
// (the file size limit stops it) leaves the old file and no temporary file.
TEST(FileSettingsStore, FailedWriteLeavesTheOldFile) {
  TempFolder dir;
  FileSettingsStore store(dir.path());
  ASSERT_TRUE(store.open());
  store.writeString("Fichier", "old");
  ASSERT_TRUE(store.close());
  const std::string before = dir.read("settings.txt");

  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  small.rlim_cur = before.size() + 16;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  ASSERT_TRUE(store.open());
  store.writeString("Fichier", std::string(150, 'n'));
  const bool kept = store.close();
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, oldHandler);

  EXPECT_FALSE(kept);
  EXPECT_EQ(dir.read("settings.txt"), before);
  std::size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    (void)entry;
    ++files;
  }
  EXPECT_EQ(files, 1u) << "a temporary file was left behind";
  ASSERT_TRUE(store.open());
  EXPECT_EQ(store.readString("Fichier"), "old");
  store.close();
}

// The largest file the store reads (just under 1 MiB), of many short names: every value is
// there, in file order; a name given twice (in another case) keeps its place and takes the
// later value. Before the name index this took seconds; bench_settings_file measures it.
TEST(FileSettingsStore, FileOfManyNamesReadsWhole) {
  TempFolder dir;
  std::string text = "[Software\\Kartivo]\n";
  long count = 0;
  for (; text.size() < 1000000 - 40; ++count)
    text += "\"V" + std::to_string(count) + "\"=dword:" + std::to_string(count % 10) + "\n";
  text += "\"v5\"=dword:00000009\n";
  dir.write("settings.txt", text);

  FileSettingsStore store(dir.path());
  ASSERT_TRUE(store.open());
  EXPECT_FALSE(store.lastLoadDamaged());
  ASSERT_EQ(store.values().size(), static_cast<std::size_t>(count));
  EXPECT_GT(count, 50000);
  EXPECT_EQ(store.values().entries()[5].first, "V5");
  EXPECT_EQ(store.readDword("V5"), 9u);
  EXPECT_EQ(store.readDword("v12345"), 5u);
  EXPECT_EQ(store.values().entries().back().first, "V" + std::to_string(count - 1));
  store.close();
}

// Removing a value keeps every other one found, and a name set again goes last.
TEST(SettingValues, RemoveKeepsTheOthersFound) {
  platform::SettingValues values;
  for (const char* name : {"Port", "Baud", "Fichier", "Log"}) {
    platform::SettingValue v;
    v.text = name;
    v.type = platform::SettingType::String;
    values.set(name, v);
  }
  EXPECT_TRUE(values.remove("BAUD"));
  EXPECT_FALSE(values.remove("Baud"));
  ASSERT_NE(values.find("log"), nullptr);
  EXPECT_EQ(values.find("log")->text, "Log");
  EXPECT_EQ(values.find("Fichier")->text, "Fichier");
  values.set("baud", {});
  ASSERT_EQ(values.size(), 4u);
  EXPECT_EQ(values.entries().back().first, "baud");
  EXPECT_EQ(values.entries()[2].first, "Log");
}

// A save killed after writing its temporary leaves it; the next save removes it (and the
// temporaries of a process that still runs stay).
TEST(FileSettingsStore, NextSaveRemovesTheTemporaryOfAKilledSave) {
  TempFolder dir;
  FileSettingsStore store(dir.path());
  const pid_t child = ::fork();
  if (child == 0) {
    store.open();
    store.writeString("Port", "2");
    // Stopped between the write of the temporary and its rename.
    kartivo::TemporaryFile temporary(store.filePath());
    temporary.writeAndClose(platform::formatSettingsFile(store.values()));
    ::kill(::getpid(), SIGKILL);
    ::_exit(1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status));
  const std::string running = "settings.txt.tmp." + std::to_string(::getppid()) + ".1";
  dir.write(running, "x");
  ASSERT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), std::filesystem::directory_iterator()), 2);

  ASSERT_TRUE(store.open());
  store.writeString("Port", "3");
  ASSERT_TRUE(store.close());
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
    names.insert(entry.path().filename().string());
  EXPECT_EQ(names, (std::set<std::string>{"settings.txt", running}));
  struct stat st {};
  ASSERT_EQ(::stat(store.filePath().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(FileSettingsStore, DamagedFile) {
  struct Case {
    const char* label;
    std::string content;
    std::optional<std::string> port;  // what survives of "Port"
  };
  const Case cases[] = {
      {"binary", std::string("\x00\xFF\x13garbage\x80\n\x01\x02", 13), std::nullopt},
      {"bad lines among good ones",
       "[Software\\Kartivo]\r\n\"Port\"=\"4\"\r\n\"Log\"=dword:xyz\r\n\"Baud\"=\"9600\r\nnonsense\r\n"
       "\"ParamOBD\"=hex:0c,\r\n",
       "4"},
      {"wrong dword length", "\"Port\"=\"5\"\n\"Ajout\"=dword:123456789\n", "5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TempFolder dir;
    dir.write("settings.txt", c.content);
    FileSettingsStore store(dir.path());
    ASSERT_TRUE(store.open());
    EXPECT_TRUE(store.lastLoadDamaged());
    EXPECT_EQ(store.readString("Port"), c.port);
    EXPECT_FALSE(store.readDword("Log").has_value());
    EXPECT_FALSE(store.readDword("Ajout").has_value());
    EXPECT_FALSE(store.readBytes("ParamOBD").has_value());
    store.close();
    EXPECT_EQ(dir.read("settings.txt"), c.content) << "a load rewrote the file";

    // A save writes a clean file and keeps the damaged one aside.
    ASSERT_TRUE(store.open());
    store.writeDword("Log", 1);
    ASSERT_TRUE(store.close());
    EXPECT_EQ(dir.read("settings.txt.bad"), c.content);
    FileSettingsStore again(dir.path());
    ASSERT_TRUE(again.open());
    EXPECT_FALSE(again.lastLoadDamaged());
    EXPECT_EQ(again.readDword("Log"), 1u);
    EXPECT_EQ(again.readString("Port"), c.port);
    again.close();
  }
}

TEST(FileSettingsStore, UnopenableAndUnwritable) {
  TempFolder dir;
  // A folder where the file should be: the key cannot be opened.
  std::filesystem::create_directory(dir.file("settings.txt"));
  FileSettingsStore blocked(dir.path());
  EXPECT_FALSE(blocked.open());

  // A folder that cannot exist (a plain file is in the way): the key cannot be opened
  // and nothing is written.
  dir.write("plain", "x");
  FileSettingsStore unwritable(dir.file("plain/kartivo"));
  EXPECT_FALSE(unwritable.open());
  EXPECT_FALSE(unwritable.writeString("Port", "2"));
  EXPECT_TRUE(unwritable.close());
  EXPECT_EQ(dir.read("plain"), "x");
}

TEST(ConfigFolder, ChoiceOrder) {
  const char* names[] = {"KARTIVO_CONFIG_DIR", "XDG_CONFIG_HOME", "HOME"};
  std::vector<std::optional<std::string>> saved;
  for (const char* n : names) {
    const char* v = std::getenv(n);
    saved.push_back(v ? std::optional<std::string>(v) : std::nullopt);
  }
  struct Case {
    const char* label;
    const char* option;
    const char* kartivoDir;
    const char* xdg;
    const char* home;
    const char* expected;
  };
  const Case cases[] = {
      {"option first", "/opt/k", "/env/k", "/xdg", "/home/u", "/opt/k/"},
      {"environment next", "", "/env/k/", "/xdg", "/home/u", "/env/k/"},
      {"XDG folder", "", nullptr, "/xdg", "/home/u", "/xdg/kartivo/"},
      {"relative XDG ignored", "", nullptr, "xdg", "/home/u", "/home/u/.config/kartivo/"},
      {"home", "", "", nullptr, "/home/u", "/home/u/.config/kartivo/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    platform::setConfigFolderOption(c.option);
    const char* values[] = {c.kartivoDir, c.xdg, c.home};
    for (int i = 0; i < 3; ++i) {
      if (values[i])
        ::setenv(names[i], values[i], 1);
      else
        ::unsetenv(names[i]);
    }
    EXPECT_EQ(platform::configFolder(), c.expected);
  }
  platform::setConfigFolderOption("");
  for (int i = 0; i < 3; ++i) {
    if (saved[i])
      ::setenv(names[i], saved[i]->c_str(), 1);
    else
      ::unsetenv(names[i]);
  }
}

TEST(SettingsStoreAccess, ProgramStoreFollowsTheConfigFolder) {
  TempFolder dir;
  platform::setConfigFolderOption(dir.path());
  SettingsStore& store = platform::settingsStore();
  ASSERT_TRUE(store.open());
  store.writeString("Port", "7");
  ASSERT_TRUE(store.close());
  EXPECT_TRUE(dir.exists("settings.txt"));

  MemorySettingsStore memory;
  platform::setSettingsStore(&memory);
  EXPECT_EQ(&platform::settingsStore(), &memory);
  platform::setSettingsStore(nullptr);
  platform::setConfigFolderOption("");
}

}  // namespace
