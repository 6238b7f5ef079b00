// The settings dialog on the headless host: the lists and the combo rule, OK and Cancel,
// the log mode buttons, performance mode, the track dialog it opens, the language and the
// soft keyboard.

#include "session/settings_dialog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "../platform/temp_folder.h"
#include "gps/nmea_parser.h"
#include "platform/settings_store.h"
#include "platform/testing/headless_host.h"
#include "platform/user_locale.h"
#include "resources/resource_ids.h"

using namespace platform;
using namespace resources::settings;

namespace {

// Dialogs opened in one test share this host, folder and store, so a later dialog sees what an
// earlier one saved. The dialogs are locals of the test body and are gone before these members.
class SettingsDialogTest : public ::testing::Test {
 protected:
  // setUserLocale is given a pointer to a member of the fixture, so TearDown takes it back before
  // that member is destroyed.
  void SetUp() override { setUserLocale(&locale); }
  void TearDown() override { setUserLocale(nullptr); }

  // The services are set before the dialog opens because its lists are built from the program
  // folder. The helper does not call loadSettings: fields a test sets beforehand are what the
  // controls start from.
  void open(CSettingsDialog& d) {
    d.services.programFolder = folder.path();
    d.services.settingsStore = &store;
    ASSERT_TRUE(host.open(d));
  }
  // Keeps the order of the combo, so comparing the result checks the sorting as well as the
  // content.
  std::vector<std::string> items(const Dialog& d, int id) const {
    std::vector<std::string> texts;
    for (int i = 0; i < d.comboCount(id); ++i) texts.push_back(d.comboItemText(id, i));
    return texts;
  }

  HeadlessHost host;
  // French unless a test calls locale.set, hence the French texts and the "circuit" track name
  // expected below.
  FixedUserLocale locale{kLcidFrench};
  TempFolder folder;
  MemorySettingsStore store;
};

// The port list: the numbered ports, the devices present when the dialog opens by their
// stable names (serial/by-id first, then ttyUSB, ttyACM, rfcomm in natural order), gpsd.
TEST_F(SettingsDialogTest, ListsThePortsPresentByName) {
  // A folder inside the temporary one stands in for the device folder, so the devices of the
  // machine running the test play no part.
  const std::string dev = folder.file("dev");
  std::filesystem::create_directories(dev + "/serial/by-id");
  // ttyUSB10 against ttyUSB2 tells natural order from plain text order, which would put 10 first.
  // ttyS0 and null are there to be left out of the list.
  for (const char* name : {"ttyUSB10", "ttyUSB2", "ttyACM0", "rfcomm0", "ttyS0", "null"}) folder.write("dev/" + std::string(name), "");
  // The link points to ttyACM0, and the same receiver is then expected twice: once under its by-id
  // name and once as ttyACM0.
  std::filesystem::create_symlink(dev + "/ttyACM0", dev + "/serial/by-id/usb-u-blox_AG_GNSS_receiver-if00");
  CSettingsDialog d;
  d.deviceFolder = dev;
  open(d);
  std::vector<std::string> expected;
  for (int i = 1; i <= 15; ++i) expected.push_back(std::to_string(i));
  for (const char* name : {"/serial/by-id/usb-u-blox_AG_GNSS_receiver-if00", "/ttyUSB2", "/ttyUSB10", "/ttyACM0", "/rfcomm0"})
    expected.push_back(dev + name);
  // gpsd comes last, after the devices, whatever their number.
  expected.push_back("gpsd://localhost:2947");
  EXPECT_EQ(items(d, IdPort), expected);
  host.click(d, IdCancel);

  // Plugged in meanwhile: listed the next time the dialog opens.
  folder.write("dev/ttyUSB0", "");
  // The check uses a second dialog, because the devices are looked up when a dialog opens.
  CSettingsDialog again;
  again.deviceFolder = dev;
  open(again);
  const auto shown = items(again, IdPort);
  EXPECT_NE(std::find(shown.begin(), shown.end(), dev + "/ttyUSB0"), shown.end());
}

// The mode chooses the file ending: .resultat.txt for timing and .rel.txt for performance. The
// name listed is what stands before that ending.
TEST_F(SettingsDialogTest, ListsTheTracksOfTheProgramFolderByTheModeSuffix) {
  // The decoys each miss in their own way: another ending (circuit.log.txt, notes.txt,
  // kart.0-100kmh.txt), or the right ending followed by more (old.resultat.txt.bak).
  for (const char* file : {"test.resultat.txt", "circuit.resultat.txt", "circuit.log.txt", "notes.txt", "kart.rel.txt",
                           "kart.0-100kmh.txt", "old.resultat.txt.bak", "Zolder.resultat.txt"})
    folder.write(file, "x\r\n");
  // A folder whose name has the right ending must not be listed as a track.
  std::filesystem::create_directory(folder.file("folder.resultat.txt"));

  CSettingsDialog d;
  open(d);
  // Sorted as the combo sorts, without regard to case.
  EXPECT_EQ(items(d, IdTrackName), (std::vector<std::string>{"circuit", "test", "Zolder"}));
  EXPECT_EQ(d.comboSelection(IdTrackName), 0) << "\"circuit\" is the field's name";

  // The click refills the list for the new mode, and the second click further down must bring the
  // first list back.
  host.click(d, IdPerformanceMode);
  EXPECT_EQ(d.performanceMode, 1) << "set at once, before OK";
  EXPECT_EQ(items(d, IdTrackName), (std::vector<std::string>{"kart"}));
  host.click(d, IdPerformanceMode);
  EXPECT_EQ(items(d, IdTrackName), (std::vector<std::string>{"circuit", "test", "Zolder"}));

  // No deviceFolder is set on this dialog, and the list is then just the fifteen numbers and gpsd.
  std::vector<std::string> ports;
  for (int i = 1; i <= 15; ++i) ports.push_back(std::to_string(i));
  ports.push_back("gpsd://localhost:2947");
  EXPECT_EQ(items(d, IdPort), ports);
  EXPECT_EQ(items(d, IdBaud),
            (std::vector<std::string>{"4800", "9600", "19200", "38400", "57600", "115200", "128000"}));
  EXPECT_EQ(d.comboDroppedWidth(IdTrackName), 2 * d.controlRect(IdTrackName).width());
}

// The match is by prefix and the first item wins: "1" shows "1" although "10" to "15" begin with
// it too, "cir" shows "circuit", and "1152" shows "115200". "Spa" begins no item, so it is shown
// as plain text with nothing selected.
TEST_F(SettingsDialogTest, ComboShowsTheFirstItemBeginningWithTheFieldElseTheText) {
  folder.write("circuit.resultat.txt", "");
  struct Case {
    const char *track, *port, *baud;
    const char *shownTrack, *shownPort, *shownBaud;
    bool trackSelected;
  };
  const Case cases[] = {
      {"circuit", "1", "9600", "circuit", "1", "9600", true},
      {"cir", "3", "1152", "circuit", "3", "115200", true},
      {"Spa", "/dev/ttyUSB0", "250000", "Spa", "/dev/ttyUSB0", "250000", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.track);
    CSettingsDialog d;
    d.trackName = c.track;
    d.portText = c.port;
    d.baudText = c.baud;
    open(d);
    EXPECT_EQ(d.text(IdTrackName), c.shownTrack);
    // A negative selection means that no item is selected and the combo shows free text.
    EXPECT_EQ(d.comboSelection(IdTrackName) >= 0, c.trackSelected);
    EXPECT_EQ(d.text(IdPort), c.shownPort);
    EXPECT_EQ(d.text(IdBaud), c.shownBaud);
    host.close(d);
  }
}

TEST_F(SettingsDialogTest, OkTakesEveryControlAndSavesATypedNewTrack) {
  folder.write("circuit.resultat.txt", "");
  CSettingsDialog d;
  open(d);
  host.editText(d, IdTrackName, "Magny-Cours");
  // The index counts from 0 and the ports from 1, so item 4 is port "5".
  host.selectCombo(d, IdPort, 4);
  host.editText(d, IdBaud, "38400");
  // This click has to come before the one on IdNewLog: the two log mode buttons are disabled until
  // tracks are recorded.
  host.click(d, IdRecordTracks);
  host.click(d, IdNewLog);
  host.click(d, IdSeparateFinish);
  // Signal check and full screen start at 1, so one click on each clears them, while the boxes
  // that start at 0 become 1.
  host.click(d, IdCheckSignal);
  host.click(d, IdFullScreen);
  host.click(d, IdResetAll);
  host.click(d, resources::IdOk);

  EXPECT_FALSE(d.isOpen());
  EXPECT_EQ(d.endCode(), IdOk);
  // Starts from the defaults, so a field that OK changed without being asked, such as
  // performanceMode, would fail the comparison.
  SettingsFields expected;
  expected.trackName = "Magny-Cours";
  expected.portText = "5";
  expected.baudText = "38400";
  expected.recordTracks = 1;
  expected.appendLog = 0;
  expected.separateFinish = 1;
  expected.checkSignal = 0;
  expected.fullScreen = 0;
  expected.resetAll = 1;
  EXPECT_EQ(d.fields(), expected);

  // Read back into fresh fields, so a value that was not written shows its default instead of what
  // the dialog holds.
  SettingsFields stored;
  ASSERT_TRUE(loadGeneralSettings(store, stored, true));
  expected.resetAll = 0;  // never stored
  EXPECT_EQ(stored, expected);
}

// A track name names files of the program folder: one that would reach outside it, or make
// odd or hidden files, is refused where it is typed, and nothing is saved.
TEST_F(SettingsDialogTest, TrackNameThatIsNoFileNameIsRefused) {
  // 101 characters is one over the limit of 100 named in the message, and the empty name is
  // refused as well.
  for (const std::string& typed : {std::string("../escape/pwn"), std::string("a\\b"), std::string("line\nend"),
                                   std::string(101, 'x'), std::string()}) {
    SCOPED_TRACE(typed);
    // The test queues no answer for the refusal's message box, so the host must be told what to do
    // with it before OK is clicked.
    host.setUnanswered(platform::HeadlessHost::Unanswered::Default);
    CSettingsDialog d;
    open(d);
    host.editText(d, IdTrackName, typed);
    host.click(d, resources::IdOk);
    // The refusal leaves the dialog open for correction, so the test has to close it itself before
    // the next name.
    EXPECT_TRUE(d.isOpen());
    ASSERT_FALSE(host.messageBoxes().empty());
    EXPECT_EQ(host.messageBoxes().back().text,  // the fixture's interface is French
              "Nom de circuit invalide : ni / \\ .. ni caractère de contrôle, 100 caractères au plus.");
    EXPECT_TRUE(store.stored().empty());
    host.close(d);
  }
}

// A store that cannot be opened does not hold the user in the dialog: OK still takes the controls
// into the fields and closes, and only the saving is lost.
TEST_F(SettingsDialogTest, OkOnAnUnwritableKeyStillCloses) {
  store.setOpenable(false);
  CSettingsDialog d;
  open(d);
  host.editText(d, IdTrackName, "Spa");
  host.click(d, resources::IdOk);
  EXPECT_FALSE(d.isOpen());
  EXPECT_EQ(d.trackName, "Spa");
  EXPECT_TRUE(store.stored().empty());
}

TEST_F(SettingsDialogTest, LogModeButtonsFollowRecordTracksAtOnce) {
  CSettingsDialog d;
  open(d);
  // With the default fields no track is recorded, so both buttons are disabled, yet the choice
  // held in appendLog is still shown.
  EXPECT_FALSE(d.isEnabled(IdNewLog));
  EXPECT_FALSE(d.isEnabled(IdAppendLog));
  EXPECT_EQ(d.check(IdAppendLog), 1) << "appendLog 1 is the second button";

  host.click(d, IdRecordTracks);
  EXPECT_TRUE(d.isEnabled(IdNewLog));
  EXPECT_TRUE(d.isEnabled(IdAppendLog));
  // The field changes with the click itself, without waiting for OK.
  EXPECT_EQ(d.recordTracks, 1);
  host.click(d, IdRecordTracks);
  EXPECT_FALSE(d.isEnabled(IdNewLog));
  host.close(d);

  // The same rule from the other side: the fields set before opening decide at once which button
  // is enabled and checked.
  CSettingsDialog recording;
  recording.recordTracks = 1;
  recording.appendLog = 0;
  open(recording);
  EXPECT_TRUE(recording.isEnabled(IdNewLog));
  EXPECT_EQ(recording.check(IdNewLog), 1);
  EXPECT_EQ(recording.check(IdAppendLog), 0);
}

// Cancel does not roll back. It only skips the final exchange, so whatever a click has already
// moved between controls and fields stays.
TEST_F(SettingsDialogTest, CancelKeepsTheFieldsExceptWhatTheClicksTook) {
  struct Case {
    const char* label;
    int clicked;  // 0: none
    std::function<void(SettingsFields&)> expect;
  };
  const Case cases[] = {
      {"no exchange", 0, [](SettingsFields&) {}},
      // A click on 1042 takes every field from the controls.
      {"record tracks clicked", IdRecordTracks,
       [](SettingsFields& f) {
         f.recordTracks = 1;
         f.trackName = "Spa";
         f.checkSignal = 0;
       }},
      // A click on 1062 sets performance mode and puts the other fields back in the controls.
      {"performance mode clicked", IdPerformanceMode, [](SettingsFields& f) { f.performanceMode = 1; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    CSettingsDialog d;
    open(d);
    const SettingsFields before = d.fields();
    // Both edits come before the tested click, so that the direction of its exchange shows: record
    // tracks carries "Spa" and the cleared box into the fields, performance mode overwrites both
    // controls from the fields.
    host.editText(d, IdTrackName, "Spa");
    host.click(d, IdCheckSignal);
    if (c.clicked) host.click(d, c.clicked);
    host.click(d, resources::IdCancel);
    EXPECT_EQ(d.endCode(), IdCancel);
    SettingsFields expected = before;
    c.expect(expected);
    EXPECT_EQ(d.fields(), expected);
    if (c.clicked == IdPerformanceMode) {
      // The folder is empty, so no item matches and the combo shows the field's own text,
      // "circuit".
      EXPECT_EQ(d.text(IdTrackName), "circuit") << "the typed name was undone";
      EXPECT_EQ(d.check(IdCheckSignal), 1);
    }
  }
  // The three cases share one store, so this covers them together: neither the clicks nor Cancel
  // saved.
  EXPECT_EQ(store.saveCount(), 0);
}

TEST_F(SettingsDialogTest, DepArrOpensTheTrackDialogOnTheShownNameAndListsWhatItSaved) {
  folder.write("circuit.resultat.txt", "old\r\n");
  folder.write("test.resultat.txt", "old\r\n");
  CSettingsDialog d;
  open(d);
  // Item 1 is "test", while the field trackName still holds "circuit". The track dialog must get
  // the name shown, not the field.
  host.selectCombo(d, IdTrackName, 1);

  // Saving under the shown name asks to replace that circuit's file.
  host.onModal(resources::DialogTrack, [&](Dialog& track) {
    EXPECT_EQ(track.text(resources::track::IdFileName), "test");
    // The answer is queued before the click, because the question is asked and answered while the
    // click runs.
    host.answer(MessageResult::Yes);
    host.click(track, resources::track::IdSave);
  });
  host.click(d, IdLines);
  ASSERT_EQ(host.messageBoxes().size(), 1u);
  EXPECT_EQ(host.messageBoxes()[0].caption, "Question");
  EXPECT_NE(folder.read("test.resultat.txt"), "old\r\n");

  // A new circuit is listed when the track dialog ends with OK; the combo shows the field again.
  host.onModal(resources::DialogTrack, [&](Dialog& track) {
    host.editText(track, resources::track::IdFileName, "Spa");
    host.click(track, resources::track::IdSave);
  });
  host.click(d, IdLines);
  // "Spa" takes its sorted place between the other two, which shows that the list was read again
  // from the folder.
  EXPECT_EQ(items(d, IdTrackName), (std::vector<std::string>{"circuit", "Spa", "test"}));
  EXPECT_EQ(d.text(IdTrackName), "circuit");

  // Cancel leaves the list as it was.
  folder.write("later.resultat.txt", "");
  // later.resultat.txt is already in the folder, so a list read again after Cancel would hold four
  // names instead of three.
  host.onModal(resources::DialogTrack, [&](Dialog& track) { host.click(track, resources::IdCancel); });
  host.click(d, IdLines);
  EXPECT_EQ(d.comboCount(IdTrackName), 3);

  // One run for each click on the lines button, whether the track dialog ended with OK or Cancel.
  EXPECT_EQ(host.modalRuns(), (std::vector<int>{105, 105, 105}));
  EXPECT_TRUE(d.isOpen());
}

TEST_F(SettingsDialogTest, TrackDialogGetsTheProgramFolderAndTheParser) {
  CNmeaParser parser;
  // The latitude 4650.5355 is 46 degrees and 50.5355 minutes: 50.5355 / 60 = 0.842258, giving the
  // 46.842258 expected in the track dialog.
  const char gga[] = "$GPGGA,101500.0,4650.5355,N,00033.2052,E,1,08,0.9,118.5,M,46.9,M,,\r\n";
  // The - 1 leaves out the terminating null, which is not part of the sentence.
  parser.feed(gga, sizeof gga - 1);
  CSettingsDialog d;
  d.gpsParser = &parser;
  open(d);
  host.editText(d, IdTrackName, "Genets");
  host.onModal(resources::DialogTrack, [&](Dialog& track) {
    host.click(track, resources::track::IdStartAFromGps);
    EXPECT_EQ(track.text(resources::track::IdStartLatA), "46.842258");
    host.click(track, resources::track::IdSave);
  });
  host.click(d, IdLines);
  // The file lands in the program folder under the name typed in the combo, so both were handed to
  // the track dialog although "Genets" was not in the list.
  EXPECT_TRUE(folder.exists("Genets.resultat.txt"));
  EXPECT_EQ(items(d, IdTrackName), (std::vector<std::string>{"Genets"}));
}

// Canadian French is the telling case: it is French too, but another locale identifier, and gets
// the English texts.
TEST_F(SettingsDialogTest, TextsAreEnglishUnlessTheLocaleIsExactlyFrench) {
  struct Case {
    std::uint32_t lcid;
    const char *caption, *file, *fresh, *merge, *close, *lines, *record, *separate, *perf;
  };
  // Some literals are split after \xA9 because a hex escape takes in the hex digits that follow
  // it: the "a" of "ation" or the "e" of "e diff" would become part of the escape.
  const Case cases[] = {
      {kLcidFrench, "Param\xC3\xA9trages", "Fichier :",
       "Cr\xC3\xA9"
       "ation",
       "Ajout", "Annuler", "Dep/Arr", "Enregistrer trajets",
       "Ligne d'arriv\xC3\xA9"
       "e diff\xC3\xA9rente de d\xC3\xA9part",
       "Mode performance"},
      {kLcidFrenchCanada, "Settings", "File :", "New", "Merge", "&Close", "Sta/Fin", "Record tracks",
       "finishing line is not starting line", "Performances mode"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.caption);
    // The fixture has already installed this locale object, so changing its value is enough,
    // provided it happens before the dialog opens.
    locale.set(c.lcid);
    CSettingsDialog d;
    open(d);
    EXPECT_EQ(d.caption(), c.caption);
    EXPECT_EQ(d.text(IdFileLabel), c.file);
    EXPECT_EQ(d.text(IdNewLog), c.fresh);
    EXPECT_EQ(d.text(IdAppendLog), c.merge);
    EXPECT_EQ(d.text(resources::IdCancel), c.close);
    EXPECT_EQ(d.text(IdLines), c.lines);
    EXPECT_EQ(d.text(IdRecordTracks), c.record);
    EXPECT_EQ(d.text(IdSeparateFinish), c.separate);
    EXPECT_EQ(d.text(IdPerformanceMode), c.perf);
    EXPECT_EQ(d.text(resources::IdOk), "OK");
    EXPECT_EQ(d.text(IdObd), "&OBD");
    host.close(d);
  }
}

TEST_F(SettingsDialogTest, SoftKeyboardFollowsTheFocusOfTheThreeCombos) {
  CSettingsDialog d;
  open(d);
  for (int id : {IdPort, IdBaud, IdTrackName}) {
    SCOPED_TRACE(id);
    // The panel must show when a combo gets the focus and hide when a control that takes no text
    // gets it, for each combo in turn.
    host.focus(d, id);
    EXPECT_TRUE(host.inputPanelVisible());
    host.focus(d, IdResetAll);
    EXPECT_FALSE(host.inputPanelVisible());
  }
}

TEST_F(SettingsDialogTest, EmbeddedObdSettingsLoadFromTheSameKeyAndRunFromTheObdButton) {
  store.stored().set("PortOBD", SettingValue{SettingType::String, 0, "3", {}});
  store.stored().set("Delai", SettingValue{SettingType::String, 0, "250", {}});
  CSettingsDialog d;
  // loadSettings runs before open here, so the store has to be set by hand first.
  d.services.settingsStore = &store;
  EXPECT_TRUE(d.loadSettings(true));
  EXPECT_EQ(d.obdSettings.obdPortText, "3");
  EXPECT_EQ(d.obdSettings.obdDelayText, "250");

  open(d);
  host.onModal(resources::DialogObdSettings, [&](Dialog& obd) {
    // Comparing addresses proves that the button runs the embedded dialog itself, the one the
    // values were loaded into, and not a copy.
    EXPECT_EQ(&obd, &d.obdSettings);
    EXPECT_EQ(obd.parent(), &d);
    host.click(obd, resources::IdCancel);
  });
  host.click(d, IdObd);
  EXPECT_EQ(host.modalRuns(), (std::vector<int>{resources::DialogObdSettings}));
  EXPECT_TRUE(d.isOpen());
}

TEST_F(SettingsDialogTest, LoadReadsTheKeyThenTheObdSettings) {
  store.stored().set("Fichier", SettingValue{SettingType::String, 0, "Spa", {}});
  CSettingsDialog d;
  d.services.settingsStore = &store;
  std::string trackWhenObdLoaded;
  // Notes the track name at the moment the hook runs: "Spa" there means the general settings were
  // already in the fields.
  d.loadObdSettings = [&] { trackWhenObdLoaded = d.trackName; };
  EXPECT_TRUE(d.loadSettings(false));
  EXPECT_EQ(d.trackName, "Spa");
  EXPECT_EQ(trackWhenObdLoaded, "Spa");

  int obdRuns = 0;
  // With this hook set, the button calls it in place of the embedded dialog, so no modal handler
  // is needed.
  d.runObdSettings = [&](Dialog& owner) {
    EXPECT_EQ(&owner, &d);
    ++obdRuns;
  };
  open(d);
  host.click(d, IdObd);
  EXPECT_EQ(obdRuns, 1);
}

}  // namespace
