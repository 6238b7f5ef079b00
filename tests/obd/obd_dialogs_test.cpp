// The OBD settings and test dialogs on the headless host, with an in-memory settings
// key and, for the test dialog, the simulated adapter on a pseudo-terminal.

#include <gtest/gtest.h>

#include <unistd.h>
#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "elm_bench.h"
#include "obd/obd_settings_dialog.h"
#include "obd/obd_test_dialog.h"
#include "platform/clock.h"
#include "platform/program_folder.h"
#include "platform/settings_store.h"
#include "platform/testing/headless_host.h"
#include "platform/user_locale.h"
#include "resources/resource_ids.h"
#include "support/files.h"

namespace {

namespace fs = std::filesystem;
namespace ids = resources::obdSettings;
namespace testIds = resources::obdTest;
using Bytes = std::vector<std::uint8_t>;

std::vector<std::string> rowTexts(const platform::Dialog& d) {
  std::vector<std::string> texts;
  for (int r = 0; r < d.listCount(ids::IdParamList); ++r) texts.push_back(d.listItemText(ids::IdParamList, r, 0));
  return texts;
}

// The code travels as the row's item data, so the result comes in list order, not in the order of
// the clicks.
std::vector<int> checkedCodes(const platform::Dialog& d) {
  std::vector<int> codes;
  for (int r = 0; r < d.listCount(ids::IdParamList); ++r)
    if (d.listCheck(ids::IdParamList, r)) codes.push_back(static_cast<int>(d.listItemData(ids::IdParamList, r)));
  return codes;
}

// Finds a row by its code, which does not depend on the language of the labels; -1 if no row has
// it.
int rowOf(const platform::Dialog& d, int code) {
  for (int r = 0; r < d.listCount(ids::IdParamList); ++r)
    if (d.listItemData(ids::IdParamList, r) == code) return r;
  return -1;
}

// Replaces the process-wide services with in-memory ones for one test. TearDown() withdraws them
// while the members they point to still exist, since gtest calls it before the fixture is
// destroyed; a later test would otherwise find dangling pointers.
class ObdDialogsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::setUserLocale(&locale);
    platform::setSettingsStore(&store);
    platform::setClock(&bench);
    // mkdtemp writes the final name over the X's, so the pattern has to be a writable array.
    char pattern[] = "/tmp/kartivo-obd-dialogs-XXXXXX";
    folder = mkdtemp(pattern);
    platform::setProgramFolder(folder.string() + "/");
    // The receive state and the monitor counter belong to the whole process. Without this, half an
    // answer or a count left by one test would reach the next.
    obdReceiveState().reset();
    obdMonitorCounter() = 0;
    // The settings dialog works on a link it is handed, here standing for the one of the screen
    // that opened it; the fixture keeps ownership.
    settings.obdLink = &screenLink;
    settings.services.settingsStore = &store;
  }
  void TearDown() override {
    platform::setClock(nullptr);
    platform::setSettingsStore(nullptr);
    platform::setUserLocale(nullptr);
    platform::setProgramFolder("");
    fs::remove_all(folder);
  }

  // Looks at what was saved, not at the dialog's fields; null when the value is absent.
  const platform::SettingValue* stored(const char* name) { return store.stored().find(name); }

  // Writes a key as a earlier session would have left it. BaudOBD is left out, and ParamOBD is
  // written even without codes, as an empty value, which loading treats differently from an absent
  // one.
  void storeObd(bool on, const std::string& port, Bytes codes = {}, const std::string& delay = "100") {
    store.open();
    store.writeDword("OBD", on ? 1 : 0);
    store.writeString("PortOBD", port);
    store.writeString("Delai", delay);
    store.writeBytes("ParamOBD", codes);
    store.close();
  }

  platform::FixedUserLocale locale{platform::kLcidFrench};
  platform::MemorySettingsStore store;
  ElmBench bench;
  fs::path folder;
  platform::HeadlessHost host;
  CObdLink screenLink;
  CObdSettingsDialog settings;
};

// The link starts with a selection of its own to show that opening the dialog drops it instead of
// mixing it with what the key holds.
TEST_F(ObdDialogsTest, SettingsOpenOnAnEmptyKey) {
  Bytes previous{0x0C};
  screenLink.setSelection(previous.data(), 1);
  ASSERT_TRUE(host.open(settings));
  EXPECT_EQ(settings.caption(), "Paramétrages OBD");
  EXPECT_EQ(rowTexts(settings),
            (std::vector<std::string>{"Charge moteur calculée", "Température eau", "Pression carburant",
                                      "Pression d'air", "Régime moteur", "Vitesse", "Avance à l'allumage",
                                      "Température d'air", "Débit d'air (admission)", "Position papillon"}));
  // Row 4 is "Régime moteur", so this ties the label to the code that is sent to the adapter.
  EXPECT_EQ(settings.listItemData(ids::IdParamList, 4), 0x0C);
  EXPECT_TRUE(checkedCodes(settings).empty());
  EXPECT_EQ(screenLink.selectedCount, 0);  // cleared at opening, and the key has none
  ASSERT_EQ(settings.listColumnCount(ids::IdParamList), 1);
  EXPECT_EQ(settings.listColumn(ids::IdParamList, 0).title, "Paramètre");
  EXPECT_EQ(settings.listColumn(ids::IdParamList, 0).width, 300);
  EXPECT_EQ(settings.comboCount(ids::IdPort), 15);
  EXPECT_EQ(settings.comboItemText(ids::IdPort, 14), "15");
  EXPECT_EQ(settings.text(ids::IdPort), "1");
  EXPECT_EQ(settings.comboCount(ids::IdBaud), 7);
  EXPECT_EQ(settings.comboItemText(ids::IdBaud, 6), "128000");
  EXPECT_EQ(settings.comboSelection(ids::IdBaud), 1);
  EXPECT_EQ(settings.text(ids::IdDelay), "100");
  EXPECT_EQ(settings.check(ids::IdUseObd), 0);
  // With the option off the other controls are disabled, but OK stays enabled so that switching
  // OBD off can itself be saved.
  for (int id : {ids::IdPort, ids::IdBaud, ids::IdDelay, ids::IdParamList, ids::IdTest, ids::IdPortLabel})
    EXPECT_FALSE(settings.isEnabled(id)) << id;
  EXPECT_TRUE(settings.isEnabled(resources::IdOk));
}

TEST_F(ObdDialogsTest, SettingsInEnglish) {
  // The language is set before the dialog opens, as its texts are filled in at that moment. Engine
  // speed is still row 4, as in French.
  locale.set(platform::kLcidEnglishUs);
  ASSERT_TRUE(host.open(settings));
  EXPECT_EQ(settings.caption(), "OBD Settings");
  EXPECT_EQ(settings.text(ids::IdUseObd), "Use OBD interface (ELM327)");
  EXPECT_EQ(settings.text(ids::IdDelayLabel), "Timeout :");
  EXPECT_EQ(settings.text(resources::IdCancel), "&Close");
  EXPECT_EQ(settings.listColumn(ids::IdParamList, 0).title, "Parameter");
  EXPECT_EQ(rowTexts(settings)[4], "Engine RPM");
  EXPECT_FALSE(settings.frenchUi);
}

TEST_F(ObdDialogsTest, OptionEnablesTheOtherControls) {
  ASSERT_TRUE(host.open(settings));
  host.click(settings, ids::IdUseObd);
  EXPECT_EQ(settings.useObd, 1);
  for (int id : {ids::IdPortLabel, ids::IdPort, ids::IdBaudLabel, ids::IdBaud, ids::IdDelayLabel, ids::IdDelay,
                 ids::IdDelayUnit, ids::IdParamLabel, ids::IdParamList, ids::IdTest})
    EXPECT_TRUE(settings.isEnabled(id)) << id;
  host.click(settings, ids::IdUseObd);
  EXPECT_EQ(settings.useObd, 0);
  EXPECT_FALSE(settings.isEnabled(ids::IdParamList));
}

// Goes once round the whole cycle: edit, save, then load into a second dialog and link that share
// nothing with the first but the store.
TEST_F(ObdDialogsTest, SavedInListOrderWhateverTheClickOrder) {
  ASSERT_TRUE(host.open(settings));
  host.click(settings, ids::IdUseObd);
  host.listCheck(settings, ids::IdParamList, rowOf(settings, 0x0D), true);  // "Vitesse" first
  host.listCheck(settings, ids::IdParamList, rowOf(settings, 0x0C), true);  // then "Régime moteur"
  // The list ends at 15, so 16 can only be typed. It must be saved as text and come back as text
  // with no list entry selected, which is the -1 further down.
  host.editText(settings, ids::IdPort, "16");
  host.selectCombo(settings, ids::IdBaud, 5);
  host.editText(settings, ids::IdDelay, "250");
  host.click(settings, resources::IdOk);
  EXPECT_FALSE(settings.isOpen());
  EXPECT_EQ(settings.endCode(), resources::IdOk);

  ASSERT_NE(stored("ParamOBD"), nullptr);
  EXPECT_EQ(stored("ParamOBD")->type, platform::SettingType::Bytes);
  // 0D was ticked first, but row 4 (0C) comes before row 5 (0D), so the codes are saved as 0C, 0D.
  // The link asks for parameters in this order.
  EXPECT_EQ(stored("ParamOBD")->bytes, (Bytes{0x0C, 0x0D}));
  EXPECT_EQ(stored("PortOBD")->text, "16");  // typed, not in the list
  EXPECT_EQ(stored("BaudOBD")->text, "115200");
  EXPECT_EQ(stored("Delai")->text, "250");
  EXPECT_EQ(stored("OBD")->dword, 1u);

  // Loaded again, into another screen's link and dialog.
  CObdLink link;
  CObdSettingsDialog again;
  again.obdLink = &link;
  again.services.settingsStore = &store;
  ASSERT_TRUE(host.open(again));
  EXPECT_EQ(checkedCodes(again), (std::vector<int>{0x0C, 0x0D}));
  EXPECT_EQ(again.text(ids::IdPort), "16");
  EXPECT_EQ(again.comboSelection(ids::IdPort), -1);
  EXPECT_EQ(again.comboSelection(ids::IdBaud), 5);
  EXPECT_EQ(again.check(ids::IdUseObd), 1);
  EXPECT_TRUE(again.isEnabled(ids::IdParamList));
  EXPECT_EQ(link.selectedCount, 2);
  EXPECT_EQ(link.selectedCodes[0], 0x0C);
}

// "Nothing ticked" has to be stored as a value of zero bytes. If it were left out, the next load
// would take it as absent and keep the old selection.
TEST_F(ObdDialogsTest, NoSelectionIsAnEmptyValue) {
  storeObd(true, "3", Bytes{0x0C, 0x0D});
  ASSERT_TRUE(host.open(settings));
  host.listCheck(settings, ids::IdParamList, rowOf(settings, 0x0C), false);
  host.listCheck(settings, ids::IdParamList, rowOf(settings, 0x0D), false);
  host.click(settings, resources::IdOk);
  ASSERT_NE(stored("ParamOBD"), nullptr);
  EXPECT_EQ(stored("ParamOBD")->type, platform::SettingType::Bytes);
  EXPECT_TRUE(stored("ParamOBD")->bytes.empty());

  // Two codes are put in the link first, so that a count of 0 after loading proves the empty value
  // cleared them.
  Bytes two{0x04, 0x05};
  screenLink.setSelection(two.data(), 2);
  settings.loadObdSettings(&screenLink);
  EXPECT_EQ(screenLink.selectedCount, 0);
  EXPECT_EQ(settings.obdPortText, "3");
}

// Loading overwrites just the settings found in the key; the others keep what the dialog already
// held.
TEST_F(ObdDialogsTest, LoadLeavesWhatIsAbsent) {
  settings.obdPortText = "7";
  settings.obdBaudText = "4800";
  Bytes one{0x0D};
  screenLink.setSelection(one.data(), 1);
  store.open();
  store.writeString("Delai", "60");
  store.close();
  settings.loadObdSettings(&screenLink);
  EXPECT_EQ(settings.obdPortText, "7");
  EXPECT_EQ(settings.obdBaudText, "4800");
  EXPECT_EQ(settings.obdDelayText, "60");
  EXPECT_EQ(settings.useObd, 0);
  // ParamOBD is absent here, so the selection stays. It is opening the dialog that clears it, not
  // loadObdSettings().
  EXPECT_EQ(screenLink.selectedCount, 1);

  // With a key that cannot be opened, loading changes nothing: the delay stays at 80 although the
  // store holds 60.
  store.setOpenable(false);
  settings.obdDelayText = "80";
  settings.loadObdSettings(&screenLink);
  EXPECT_EQ(settings.obdDelayText, "80");
}

TEST_F(ObdDialogsTest, NothingIsSavedFromBadInputOrAClosedKey) {
  // A bad delay brings up a message box; the host answers it with the default button so that the
  // click on OK can return.
  host.setUnanswered(platform::HeadlessHost::Unanswered::Default);
  ASSERT_TRUE(host.open(settings));
  host.click(settings, ids::IdUseObd);
  // Beyond the adapter's own range too: 1001 ms, and a number that overflows a long.
  for (const char* delay : {"abc", "0", "-5", "", "1001", "100000", "99999999999999999999"}) {
    SCOPED_TRACE(delay);
    host.editText(settings, ids::IdDelay, delay);
    host.click(settings, resources::IdOk);
    // A rejected delay leaves the dialog open for correction, and nothing at all is written, not
    // even the valid fields.
    EXPECT_TRUE(settings.isOpen());
    EXPECT_EQ(store.saveCount(), 0);
    ASSERT_FALSE(host.messageBoxes().empty());
    EXPECT_EQ(host.messageBoxes().back().text, "Please enter a number.");
  }
  host.editText(settings, ids::IdDelay, "100");
  // The delay is now valid, so what stops the save is the key. The dialog stays open then too, and
  // the user can leave with Cancel.
  store.setOpenable(false);
  host.click(settings, resources::IdOk);
  EXPECT_TRUE(settings.isOpen());
  host.click(settings, resources::IdCancel);
  EXPECT_FALSE(settings.isOpen());
  EXPECT_TRUE(store.stored().empty());
}

// A delay out of range in a hand-edited key is held at the nearer bound: no 17-minute start.
TEST_F(ObdDialogsTest, StoredDelayIsHeldWithinItsRange) {
  // The adapter's start takes ten delays plus 5 s. A delay of 100000 ms would make that 1005 s,
  // about 17 minutes; held at 1000 ms it is 15 s. The text is set directly, as the check made on
  // OK does not apply to a value read from the key.
  for (const auto& [stored, used] : std::vector<std::pair<std::string, int>>{
           {"1000", 1000}, {"1", 1}, {"100000", 1000}, {"99999999999", 1000}, {"0", 1}, {"-4", 1}}) {
    SCOPED_TRACE(stored);
    settings.obdDelayText = stored;
    EXPECT_EQ(settings.responseDelayMs(), used);
  }
}

TEST_F(ObdDialogsTest, SoftKeyboardFollowsTheTextFields) {
  // The option is on because the text fields are disabled without it.
  storeObd(true, "1");
  ASSERT_TRUE(host.open(settings));
  for (int id : {ids::IdDelay, ids::IdPort, ids::IdBaud}) {
    SCOPED_TRACE(id);
    host.focus(settings, id);
    EXPECT_TRUE(host.inputPanelVisible());
    // Moving to the list between two fields hides the panel, so each field has to bring it up
    // again by itself.
    host.focus(settings, ids::IdParamList);
    EXPECT_FALSE(host.inputPanelVisible());
  }
}

// The test dialog works from the stored settings, so the Test button must save the edits before it
// opens. Cancel afterwards closes the settings but does not take that save back.
TEST_F(ObdDialogsTest, TestButtonSavesEvenWhenTheSettingsAreCancelled) {
  ASSERT_TRUE(host.open(settings));
  host.click(settings, ids::IdUseObd);
  host.editText(settings, ids::IdPort, bench.port());
  host.listCheck(settings, ids::IdParamList, rowOf(settings, 0x11), true);
  bool ran = false;
  // The handler is registered before the click because the click runs the test dialog to its end
  // before returning. The handler plays the user and has to end the dialog; the flag proves it was
  // called.
  host.onModal(resources::DialogObdTest, [&](platform::Dialog& d) {
    ran = true;
    auto& test = static_cast<CObdTestDialog&>(d);
    EXPECT_EQ(test.obdSettings, &settings);
    // The test dialog has a link of its own, already open on the port just typed and holding the
    // code just ticked.
    EXPECT_TRUE(test.obdLink.isOpen());
    EXPECT_EQ(test.obdLink.selectedCount, 1);
    d.endDialog(resources::IdCancel);
  });
  host.click(settings, ids::IdTest);
  EXPECT_TRUE(ran);
  host.click(settings, resources::IdCancel);
  EXPECT_EQ(settings.endCode(), resources::IdCancel);
  ASSERT_NE(stored("ParamOBD"), nullptr);
  EXPECT_EQ(stored("ParamOBD")->bytes, Bytes{0x11});
  EXPECT_EQ(stored("PortOBD")->text, bench.port());
  EXPECT_EQ(screenLink.selectedCount, 1);  // loaded into the screen's link as well
}

// --- The test dialog

class ObdTestDialogTest : public ObdDialogsTest {
 protected:
  // The base set-up goes first, as it puts the bench in place as the clock. A failed assertion
  // here keeps the test body from running without a pseudo-terminal.
  void SetUp() override {
    ObdDialogsTest::SetUp();
    ASSERT_TRUE(bench.opened);
    // Fixed data make the values predictable: 1A F8 is 6904 / 4 = 1726 for engine speed, and 32 is
    // 50 for vehicle speed.
    bench.sim.setFixedData(0x0C, {0x1A, 0xF8});
    bench.sim.setFixedData(0x0D, {0x32});
    test.obdSettings = &settings;
  }

  // Timer 3 ticks, the adapter answering in between.
  void run(int ms) {
    // The bench goes first in each step, so an answer is already waiting when the timer tick reads
    // the port. The step equals the timer period, so run(300) gives three ticks.
    for (int t = 0; t < ms; t += 100) {
      bench.pass(100);
      host.advance(100);
    }
  }

  // The commands are sorted by label, so an index depends on the language and has to be looked up;
  // -1 if the label is missing.
  int commandIndex(const std::string& label) {
    for (int i = 0; i < test.comboCount(testIds::IdCommand); ++i)
      if (test.comboItemText(testIds::IdCommand, i) == label) return i;
    return -1;
  }

  std::string traceText() { return testsupport::readFile(folder / "obd.log.txt"); }

  // Declared in the derived class, the dialog is destroyed before the settings it points to.
  CObdTestDialog test;
};

TEST_F(ObdTestDialogTest, WithTheOptionOffNothingIsOpenedNorSent) {
  storeObd(false, bench.port(), Bytes{0x0C});
  ASSERT_TRUE(host.open(test));
  EXPECT_FALSE(test.obdLink.isOpen());
  EXPECT_EQ(test.comboCount(testIds::IdCommand), 0);
  host.click(test, testIds::IdSend);
  // Gives the adapter a second to take in anything that was written, so that an empty command list
  // means nothing was sent.
  bench.pass(1000);
  EXPECT_TRUE(bench.sim.commands().empty());
  EXPECT_EQ(test.text(testIds::IdResponse), "");
  EXPECT_FALSE(fs::exists(folder / "obd.log.txt"));
}

// The first two answers repeat the command and end lines with CR LF, because echo and line feeds
// are still on. AT E0 ends the echo from the third answer on, and AT L0 removes the line feeds.
// The 6000 ms are ten delays of 100 plus 5000.
TEST_F(ObdTestDialogTest, InitialisationAnswersInTheResponseBox) {
  storeObd(true, bench.port(), Bytes{0x0C, 0x0D});
  ASSERT_TRUE(host.open(test));
  ASSERT_TRUE(test.obdLink.isOpen());
  EXPECT_EQ(test.caption(), "Test OBD");
  EXPECT_EQ(test.text(testIds::IdResponse),
            "ATZ\r\nELM327 v1.5\r\n\r\n>AT E0\r\nOK\r\n\r\n>OK\r\r>OK\r\r>41 00 1E 3F 80 00 \r\r>");
  EXPECT_EQ(bench.now(), 6000);
  // Sorted alphabetically, the first selected.
  ASSERT_EQ(test.comboCount(testIds::IdCommand), 10);
  EXPECT_EQ(test.comboItemText(testIds::IdCommand, 0), "Avance à l'allumage");
  EXPECT_EQ(test.comboData(testIds::IdCommand, 0), 0x0E);
  EXPECT_EQ(test.comboSelection(testIds::IdCommand), 0);
  EXPECT_TRUE(test.isEnabled(testIds::IdSend));
  // rfind with position 0 can match at the start alone, so this tests a prefix. The second ATZ is
  // the adapter's echo of the first.
  EXPECT_EQ(traceText().rfind("---Ecriture---\r\nATZ\r---Lecture---\r\nATZ\r\n", 0), 0u);
}

TEST_F(ObdTestDialogTest, InEnglish) {
  locale.set(platform::kLcidEnglishUs);
  storeObd(true, bench.port());
  ASSERT_TRUE(host.open(test));
  EXPECT_EQ(test.caption(), "OBD Test");
  EXPECT_EQ(test.text(testIds::IdSend), "Send !");
  EXPECT_EQ(test.text(testIds::IdClose), "&Close");
  EXPECT_GE(commandIndex("Engine RPM"), 0);
}

// No codes are stored here: Send works on the parameter chosen in the box, whatever is selected
// for polling. Without an answer the label is followed by a question mark in place of a value.
TEST_F(ObdTestDialogTest, SendRequestsTheChosenParameter) {
  storeObd(true, bench.port());
  ASSERT_TRUE(host.open(test));
  host.selectCombo(test, testIds::IdCommand, commandIndex("Régime moteur"));
  host.click(test, testIds::IdSend);
  EXPECT_EQ(test.text(testIds::IdResponse), "Régime moteur 1726.00");
  EXPECT_EQ(bench.sim.commands().back(), "01 0C");

  elmsim::ElmFaults faults;
  faults.silent = true;
  bench.sim.setFaults(faults);
  host.selectCombo(test, testIds::IdCommand, commandIndex("Vitesse"));
  host.click(test, testIds::IdSend);
  EXPECT_EQ(test.text(testIds::IdResponse), "Vitesse ?");
}

// The toolkit sets the C library's locale from the environment.
TEST_F(ObdTestDialogTest, ValuesKeepTheDecimalPointUnderAFrenchLocale) {
  // Copied at once, as the next setlocale call may overwrite the text this pointer refers to.
  std::string saved = std::setlocale(LC_ALL, nullptr);
  if (!std::setlocale(LC_ALL, "fr_FR.UTF-8")) GTEST_SKIP() << "no fr_FR.UTF-8 locale";
  storeObd(true, bench.port(), Bytes{0x0C});
  bench.sim.setFixedData(0x0C, {0x1A, 0xF9});  // 1726.25 drops to 1726
  // Fuel trim 00 decodes to -128 x 0.7812 = -99.9936. The engine speed shown has no fraction left
  // to lose, so this value checks the decimals.
  bench.sim.setFixedData(0x06, {0x00});
  bool opened = host.open(test);
  host.selectCombo(test, testIds::IdCommand, commandIndex("Régime moteur"));
  host.click(test, testIds::IdSend);
  std::string single = test.text(testIds::IdResponse);
  double trim = 0;
  bool exchanged = test.obdLink.exchange(0x06, trim);
  // The locale is put back before the first ASSERT: a failing one leaves the function at once and
  // would hand the French locale to the tests that follow. The results are therefore kept in
  // variables until here.
  std::setlocale(LC_ALL, saved.c_str());
  ASSERT_TRUE(opened);
  EXPECT_EQ(single, "Régime moteur 1726.00");
  ASSERT_TRUE(exchanged);
  EXPECT_DOUBLE_EQ(trim, -99.9936);
}

TEST_F(ObdTestDialogTest, MonitoringShowsEverySelectedValue) {
  storeObd(true, bench.port(), Bytes{0x0C, 0x0D});
  ASSERT_TRUE(host.open(test));
  // The counter is shown before it goes up, and it does not restart with the monitoring. Three
  // displays give 3, 4 and 5 and leave it at 6.
  obdMonitorCounter() = 3;
  host.click(test, testIds::IdMonitoring);
  host.click(test, testIds::IdSend);
  EXPECT_TRUE(host.timerActive(test, 3));
  EXPECT_EQ(host.timerPeriod(test, 3), 100);
  // The first tick sends for engine speed and the second reads it and sends for vehicle speed,
  // which therefore still shows 0.00.
  run(200);  // request, then the first answer
  EXPECT_EQ(test.text(testIds::IdResponse), "3:Régime moteur 1726.00\r\nVitesse 0.00\r\n");
  run(100);
  EXPECT_EQ(test.text(testIds::IdResponse), "4:Régime moteur 1726.00\r\nVitesse 50.00\r\n");
  // Clearing the option does not stop it.
  host.click(test, testIds::IdMonitoring);
  run(100);
  EXPECT_EQ(test.text(testIds::IdResponse).substr(0, 2), "5:");
  EXPECT_EQ(obdMonitorCounter(), 6);

  host.click(test, testIds::IdClose);
  EXPECT_FALSE(test.isOpen());
  EXPECT_FALSE(test.obdLink.isOpen());
  EXPECT_EQ(test.obdLink.traceFile, -1);
  std::string trace = traceText();
  // The number in brackets is the length of the read: nine characters of "41 0D 32 " and three of
  // line ends and prompt make 12.
  EXPECT_NE(trace.find("---Ecriture---\r\n01 0D\r---Lecture---\r\n41 0D 32 \r\r>(12)\r\n"), std::string::npos);
}

// Once a code has two values, its line says the rate it achieved: one request a tick of
// 100 ms shared by two fast codes gives each 5 Hz.
TEST_F(ObdTestDialogTest, MonitoringShowsTheRateOfEachCode) {
  storeObd(true, bench.port(), Bytes{0x0C, 0x0D});
  ASSERT_TRUE(host.open(test));
  obdMonitorCounter() = 0;
  host.click(test, testIds::IdMonitoring);
  host.click(test, testIds::IdSend);
  // Of 21 ticks the first just sends, so 20 answers come in, ten for each code. They are 200 ms
  // apart, which makes 5 Hz.
  run(2100);
  const std::string text = test.text(testIds::IdResponse);
  EXPECT_NE(text.find("Régime moteur 1726.00 (5.0 Hz)\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("Vitesse 50.00 (5.0 Hz)\r\n"), std::string::npos) << text;
  host.click(test, testIds::IdClose);
}

TEST_F(ObdTestDialogTest, MonitoringRestartsAfterAFailedAnswer) {
  storeObd(true, bench.port(), Bytes{0x0C});
  ASSERT_TRUE(host.open(test));
  host.click(test, testIds::IdMonitoring);
  host.click(test, testIds::IdSend);
  run(200);
  EXPECT_EQ(test.text(testIds::IdResponse), "0:Régime moteur 1726.00\r\n");
  elmsim::ElmFaults faults;
  faults.dropEvery = 1;
  bench.sim.setFaults(faults);
  // Taken without letting the adapter read first: the request sent by the last tick is still on
  // the line and becomes entry 0, which puts AT WS at entry 1.
  std::size_t before = bench.sim.commands().size();
  run(400);  // three silent ticks, then the warm restart
  // No time passes, but the adapter takes in what has been written so far.
  bench.pass(0);
  std::vector<std::string> since(bench.sim.commands().begin() + static_cast<long>(before), bench.sim.commands().end());
  ASSERT_GE(since.size(), 4u);
  EXPECT_EQ(since[1], "AT WS");
  EXPECT_TRUE(host.timerActive(test, 3));
  bench.sim.setFaults({});
  // The request sent after the restart was lost as well, and one silent tick has gone by. Two more
  // bring a second restart, and the third tick reads a value. Failed answers do not move the
  // counter, so this display is number 1.
  run(300);
  EXPECT_EQ(test.text(testIds::IdResponse).substr(0, 2), "1:");
}

// The dialog still opens when the port does not, but with Send disabled and after one message.
TEST_F(ObdTestDialogTest, PortThatCannotBeOpened) {
  host.setUnanswered(platform::HeadlessHost::Unanswered::Default);
  storeObd(true, (folder / "no-such-device").string());
  ASSERT_TRUE(host.open(test));
  EXPECT_FALSE(test.obdLink.isOpen());
  EXPECT_FALSE(test.isEnabled(testIds::IdSend));
  ASSERT_EQ(host.messageBoxes().size(), 1u);
  EXPECT_EQ(host.messageBoxes()[0].text, "Port COM non trouvé !\n\n Vérifiez votre système");
}

}  // namespace
