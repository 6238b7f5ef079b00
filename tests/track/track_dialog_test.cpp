// The track definition dialog on the headless host: the circuit line it writes (and that
// the timing screen loads back), the finish line rule, the "Lat= " buttons, the name and
// replace rules, bad numbers, the language and the automatic keyboard.

#include "track/track_dialog.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>

#include "../platform/temp_folder.h"
#include "../timing/timing_rig.h"
#include "common/numtext.h"
#include "gps/nmea_parser.h"
#include "platform/testing/headless_host.h"
#include "platform/user_locale.h"
#include "resources/resource_ids.h"
#include "timing/timing_presenter.h"
#include "track/splits_file.h"
#include "track/track_file.h"

using namespace platform;
using namespace resources::track;

namespace {

// Circuit des Genets, start line: both ends and the altitude as a GGA sentence gives them.
const char* const GgaStartA = "$GPGGA,101500.0,4650.5355,N,00033.2052,E,1,08,0.9,118.5,M,46.9,M,,\r\n";
// Degrees and minutes run together: 3352.1280 S is 33 + 52.1280 / 60 = 33.8688, negative for
// south, and 07030.0000 W is -70.5.
const char* const GgaSouthWest = "$GPGGA,101501.0,3352.1280,S,07030.0000,W,1,08,0.9,512.25,M,46.9,M,,\r\n";

// The dialogs are locals of the tests and use the host, the parser and the folder of this fixture,
// so they go before it does. The host's list of message boxes and the parser's last fix carry over
// from one dialog to the next within a test.
class TrackDialogTest : public ::testing::Test {
 protected:
  // The locale is handed over as a pointer, so a test changes the language with locale.set alone.
  void SetUp() override { setUserLocale(&locale); }
  void TearDown() override {
    // The pointer must be gone before the locale member is destroyed. The C library's locale is
    // put back too, as the test of the "Lat= " buttons may leave it French.
    setUserLocale(nullptr);
    std::setlocale(LC_ALL, "C");
  }

  // Opens a dialog as the settings dialog does.
  void open(CTrackDialog& d, const std::string& name = "oval") {
    // These must be set before host.open: the dialog shows fileName in its control when it opens.
    d.services.programFolder = folder.path();
    d.gpsParser = &parser;
    d.fileName = name;
    // ASSERT_TRUE leaves only this helper; after a failed open the test is marked as failed but
    // its next lines still run.
    ASSERT_TRUE(host.open(d));
  }
  // The length goes without the closing zero. Dialogs opened by this fixture share the parser, so
  // a sentence fed once stays the live fix until the next.
  void feed(const char* sentence) { parser.feed(sentence, static_cast<unsigned>(std::strlen(sentence))); }
  // Coordinates are typed with six decimals and the altitude with two. A test that compares the
  // saved file with its own numbers must keep to that precision, or the rounding would make them
  // differ.
  void typeStartLine(CTrackDialog& d, const GeodeticLine& line) {
    host.editText(d, IdStartLatA, kartivo::formatFixed(line.latitudeA, 6));
    host.editText(d, IdStartLonA, kartivo::formatFixed(line.longitudeA, 6));
    host.editText(d, IdStartLatB, kartivo::formatFixed(line.latitudeB, 6));
    host.editText(d, IdStartLonB, kartivo::formatFixed(line.longitudeB, 6));
    host.editText(d, IdStartAltitude, kartivo::formatFixed(line.altitude, 2));
  }
  // The finish edits are disabled until IdSeparateFinish is clicked, so the tests click it before
  // calling this.
  void typeFinishLine(CTrackDialog& d, const GeodeticLine& line) {
    host.editText(d, IdFinishLatA, kartivo::formatFixed(line.latitudeA, 6));
    host.editText(d, IdFinishLonA, kartivo::formatFixed(line.longitudeA, 6));
    host.editText(d, IdFinishLatB, kartivo::formatFixed(line.latitudeB, 6));
    host.editText(d, IdFinishLonB, kartivo::formatFixed(line.longitudeB, 6));
    host.editText(d, IdFinishAltitude, kartivo::formatFixed(line.altitude, 2));
  }

  HeadlessHost host;
  // French is the starting language, which is why some tests expect French texts without setting
  // anything.
  FixedUserLocale locale{kLcidFrench};
  TempFolder folder;
  CNmeaParser parser;
};

// Types a circuit, saves it, then loads the file in a fresh presenter with its own parser, so that
// the file is the only thing the two screens share.
TEST_F(TrackDialogTest, SavedCircuitLoadsInTheTimingScreenWithTheSameLines) {
  struct Case {
    const char* label;
    GeodeticLine start;
    std::optional<GeodeticLine> finish;
    const char* line;  // expected line 1, when given literally
  };
  const Case cases[] = {
      {"equator, no separate finish",
       {0, 0, 0, 0.001, 0},
       std::nullopt,
       "6378137.000000;0.000000;6378136.999029;111.319491;6378137.000000;0.000000;6378136.999029;111.319491;"
       "0.000000;0.000000;0.000000;0.000000;0.001000;0.000000;0.000000;0.000000;0.000000;0.000000;0.001000;"
       "0.000000\r\n"},
      {"south-west, separate finish",
       {-33.8688, -70.5, -33.869, -70.4998, 512.25},
       GeodeticLine{-33.87, -70.51, -33.8702, -70.5098, 510},
       nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    CTrackDialog d;
    open(d, "oval");
    typeStartLine(d, c.start);
    if (c.finish) {
      host.click(d, IdSeparateFinish);
      typeFinishLine(d, *c.finish);
    }
    // Both cases save as "oval", so the second finds the file of the first and is asked whether to
    // replace it. The answer must be given before the click, which runs the question.
    if (folder.exists("oval.resultat.txt")) host.answer(MessageResult::Yes);
    host.click(d, IdSave);
    EXPECT_FALSE(d.isOpen());
    EXPECT_EQ(d.endCode(), IdOk);

    TrackDefinition expected{c.start, c.finish};
    const std::string content = folder.read("oval.resultat.txt");
    EXPECT_EQ(content, trackFileLine(expected));
    // Comparing with trackFileLine alone would miss an error in that function, which may well
    // serve the dialog too; the literal text fixes the format independently.
    if (c.line) {
      EXPECT_EQ(content, c.line);
    }

    // The timing screen's load reads the same two lines and no lap.
    timingtest::FakeMessages messages;
    CNmeaParser timingParser;
    CTimingPresenter model(timingParser, messages);
    model.settings.programFolder = folder.path();
    model.settings.trackName = "oval";
    ASSERT_TRUE(model.loadResults());
    // The last two characters are the CR LF, which are not part of the twentieth field.
    const TrackLines written = parseTrackFileLine(content.substr(0, content.size() - 2));
    EXPECT_TRUE(sameLine(model.laps.startLine(), written.start));
    EXPECT_TRUE(sameLine(model.laps.finishLine(), written.finish));
    EXPECT_TRUE(model.laps.lapTable().empty());
    EXPECT_TRUE(messages.shown.empty());
  }
}

// The finish values are typed and then the box is unticked, so the save has to ignore texts that
// are still numbers and differ from the start line in every field.
TEST_F(TrackDialogTest, FinishLineFollowsItsCheckBoxAndUncheckedItRepeatsTheStart) {
  CTrackDialog d;
  open(d);
  const int finishControls[] = {IdFinishLatA,     IdFinishLonA,     IdFinishLatB,    IdFinishLonB,
                                IdFinishAltitude, IdFinishAFromGps, IdFinishBFromGps};
  for (int id : finishControls) EXPECT_FALSE(d.isEnabled(id)) << id;
  host.click(d, IdSeparateFinish);
  for (int id : finishControls) EXPECT_TRUE(d.isEnabled(id)) << id;

  const GeodeticLine start{46.842258, 0.55342, 46.842042, 0.55342, 118.5};
  typeStartLine(d, start);
  typeFinishLine(d, {46.9, 0.6, 46.91, 0.61, 200});
  // The second click unticks the box; the typed finish texts have no say from here on.
  host.click(d, IdSeparateFinish);
  for (int id : finishControls) EXPECT_FALSE(d.isEnabled(id)) << id;

  host.click(d, IdSave);
  ASSERT_FALSE(d.isOpen());
  EXPECT_EQ(folder.read("oval.resultat.txt"), trackFileLine(TrackDefinition{start, std::nullopt}));
  // The finish members take the start values.
  EXPECT_EQ(d.finishLatA, start.latitudeA);
  // Only the save is looked at here: the members hold the start line after it, although the finish
  // edits were given 0.61 and 200.
  EXPECT_EQ(d.finishLonB, start.longitudeB);
  EXPECT_EQ(d.finishAltitude, start.altitude);
}

// One dialog goes through the four steps in order, so a step also shows what the earlier ones left
// behind in the parser.
TEST_F(TrackDialogTest, LatButtonsCopyWhateverTheLiveFixHolds) {
  struct Step {
    const char* label;
    const char* sentence;  // fed before the click; nullptr: none yet
    int button, latitude, longitude, altitude;
    const char *lat, *lon, *alt;
  };
  // The first fix has 4650.5355 N, which is 46 + 50.5355 / 60 = 46.842258, and 00033.2052 E, which
  // is 33.2052 / 60 = 0.553420. Both start buttons write the single start altitude, so the second
  // one replaces the 0.00 of the first.
  const Step steps[] = {
      {"before any GGA", nullptr, IdStartAFromGps, IdStartLatA, IdStartLonA, IdStartAltitude, "0.000000", "0.000000",
       "0.00"},
      {"start end B", GgaStartA, IdStartBFromGps, IdStartLatB, IdStartLonB, IdStartAltitude, "46.842258", "0.553420",
       "118.50"},
      {"finish end A", GgaSouthWest, IdFinishAFromGps, IdFinishLatA, IdFinishLonA, IdFinishAltitude, "-33.868800",
       "-70.500000", "512.25"},
      {"finish end B, same fix", nullptr, IdFinishBFromGps, IdFinishLatB, IdFinishLonB, IdFinishAltitude, "-33.868800",
       "-70.500000", "512.25"},
  };
  CTrackDialog d;
  open(d);
  host.click(d, IdSeparateFinish);
  // The texts are the same whatever the user's number conventions.
  const bool french = std::setlocale(LC_ALL, "fr_FR.UTF-8") != nullptr;
  for (const Step& s : steps) {
    SCOPED_TRACE(s.label);
    // Without a sentence the parser is left alone: before the first GGA that means zeros, and in
    // the last step the south-west fix again.
    if (s.sentence) feed(s.sentence);
    host.click(d, s.button);
    EXPECT_EQ(d.text(s.latitude), s.lat);
    EXPECT_EQ(d.text(s.longitude), s.lon);
    EXPECT_EQ(d.text(s.altitude), s.alt);
  }
  // Start end A keeps the zeros it took before the first fix: they are written as such.
  host.click(d, IdSave);
  ASSERT_FALSE(d.isOpen());
  const std::string content = folder.read("oval.resultat.txt");
  const auto fields = timingtest::split(content.substr(0, content.size() - 2));
  // Fields 0 to 7 are the planar lines. Then comes latitude, longitude, altitude for start A,
  // start B, finish A and finish B, beginning at 8, 11, 14 and 17.
  ASSERT_EQ(fields.size(), 20u);
  EXPECT_EQ(fields[8], "0.000000");
  EXPECT_EQ(fields[9], "0.000000");
  EXPECT_EQ(fields[11], "46.842258");
  EXPECT_EQ(fields[14], "-33.868800");
  EXPECT_EQ(fields[16], "512.250000");
  // Comes last so that the checks above have run in the C locale anyway; the skip only reports
  // that the French half was not covered.
  if (!french) GTEST_SKIP() << "no fr_FR.UTF-8 locale: checked in the C locale only";
}

TEST_F(TrackDialogTest, NameGetsTheSuffixOnceAndAnEmptyNameDoesNothing) {
  struct Case {
    const char* typed;
    const char* file;  // nullptr: nothing written, the dialog stays open
  };
  const Case cases[] = {
      {"oval", "oval.resultat.txt"},
      {"ring.resultat.txt", "ring.resultat.txt"},
      {"", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    CTrackDialog d;
    // Opened under another name, so the file name must come from the edit control. A save under
    // "start name" would be caught after the loop.
    open(d, "start name");
    host.editText(d, IdFileName, c.typed);
    host.click(d, IdSave);
    if (c.file) {
      EXPECT_FALSE(d.isOpen());
      EXPECT_TRUE(folder.exists(c.file));
      // Catches a suffix added twice, as in ring.resultat.txt.resultat.txt.
      EXPECT_FALSE(folder.exists(std::string(c.file) + ".resultat.txt"));
    } else {
      EXPECT_TRUE(d.isOpen());
      host.close(d);
    }
  }
  EXPECT_FALSE(folder.exists("start name.resultat.txt"));
  // Exactly the two files of the first two cases: a file written for the empty name would make
  // three.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 2);
  EXPECT_TRUE(host.messageBoxes().empty()) << "a new file needs no question";
}

// The circuit name is a file name: a path out of the folder is refused, nothing written.
TEST_F(TrackDialogTest, NameThatIsNoFileNameIsRefused) {
  // No answer is given before the click in this test, so the host is told what to do with a box
  // left unanswered.
  host.setUnanswered(platform::HeadlessHost::Unanswered::Default);
  CTrackDialog d;
  open(d, "start name");
  host.editText(d, IdFileName, "../escape/pwn");
  host.click(d, IdSave);
  EXPECT_TRUE(d.isOpen());
  ASSERT_FALSE(host.messageBoxes().empty());
  EXPECT_NE(host.messageBoxes().back().text.find("Nom de circuit invalide"), std::string::npos);
  // The folder itself must stay empty as well, so the name is not shortened to its last part and
  // saved as "pwn".
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 0);
  host.close(d);
}

TEST_F(TrackDialogTest, ExistingFileIsReplacedOnlyAfterYes) {
  struct Case {
    std::uint32_t lcid;
    MessageResult answer;
    const char* question;
  };
  // The French text is cut after \xA9 because a hex escape takes in every hex digit that follows,
  // and the c of "crasement" is one.
  const Case cases[] = {
      {kLcidFrench, MessageResult::No,
       "Confirmez-vous l'\xC3\xA9"
       "crasement du fichier existant ?"},
      {kLcidEnglishUs, MessageResult::Yes, "Replace existing file ?"},
  };
  // Eight planar fields and a lap, as a saved session leaves them. After Yes the lap is gone too:
  // the file is replaced by the single new line, not edited.
  const std::string old = "1;2;3;4;1;2;3;4\r\n0'58''3;1;2;3;4;5;6\r\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.question);
    // Written again for each case, so the second does not depend on what the first did to the
    // file.
    folder.write("circuit.resultat.txt", old);
    locale.set(c.lcid);
    host.answer(c.answer);
    // The host keeps the boxes of the earlier case, so the test counts the increase and not the
    // total.
    const std::size_t boxesBefore = host.messageBoxes().size();
    CTrackDialog d;
    open(d, "circuit");
    typeStartLine(d, {0, 0, 0, 0.001, 0});
    host.click(d, IdSave);

    ASSERT_EQ(host.messageBoxes().size(), boxesBefore + 1);
    const MessageBoxRecord& box = host.messageBoxes().back();
    EXPECT_EQ(box.caption, "Question");
    EXPECT_EQ(box.text, c.question);
    EXPECT_EQ(box.buttons, MessageButtons::YesNo);
    if (c.answer == MessageResult::Yes) {
      EXPECT_FALSE(d.isOpen());
      EXPECT_EQ(folder.read("circuit.resultat.txt"), trackFileLine(TrackDefinition{{0, 0, 0, 0.001, 0}, {}}));
    } else {
      EXPECT_TRUE(d.isOpen());
      EXPECT_EQ(folder.read("circuit.resultat.txt"), old);
      host.close(d);
    }
  }
}

TEST_F(TrackDialogTest, BadNumberKeepsTheDialogOpenAndWritesNothing) {
  // No number at all, a decimal comma, and a number with something after it. The comma is refused
  // although the user's locale is French.
  for (const char* bad : {"abc", "46,84", "1.5x"}) {
    SCOPED_TRACE(bad);
    CTrackDialog d;
    open(d);
    host.editText(d, IdStartLonB, bad);
    host.answer(MessageResult::Ok);
    host.click(d, IdSave);
    EXPECT_TRUE(d.isOpen());
    ASSERT_FALSE(host.messageBoxes().empty());
    EXPECT_EQ(host.messageBoxes().back().text, "Please enter a number.");
    // The focus goes to the edit with the bad number, so the user sees which of the fields to
    // correct.
    EXPECT_EQ(d.focus(), IdStartLonB);
    EXPECT_FALSE(folder.exists("oval.resultat.txt"));
    host.close(d);
  }
}

TEST_F(TrackDialogTest, UnwritableFolderKeepsTheTypedLineAndSaysSo) {
  CTrackDialog d;
  open(d);
  // Changed after the dialog is open: the folder is read at the moment of the save, and this one
  // doesn't exist.
  d.services.programFolder = folder.path() + "missing/";
  typeStartLine(d, {46.842258, 0.55342, 46.842042, 0.55342, 118.5});
  host.answer(MessageResult::Ok);
  host.click(d, IdSave);
  EXPECT_TRUE(d.isOpen());
  ASSERT_EQ(host.messageBoxes().size(), 1u);
  EXPECT_EQ(host.messageBoxes()[0].caption, "Erreur");
  EXPECT_NE(host.messageBoxes()[0].text.find("missing/oval.resultat.txt"), std::string::npos);
  EXPECT_EQ(d.text(IdStartLatB), "46.842042");
  // The save reports the missing folder and doesn't create it.
  EXPECT_FALSE(folder.exists("missing"));
}

TEST_F(TrackDialogTest, CancelWritesNothing) {
  CTrackDialog d;
  open(d);
  // Not the zeros the dialog opens with, so there is something to lose when Cancel is clicked.
  typeStartLine(d, {1, 2, 3, 4, 5});
  host.click(d, IdCancel);
  EXPECT_FALSE(d.isOpen());
  EXPECT_EQ(d.endCode(), IdCancel);
  EXPECT_FALSE(folder.exists("oval.resultat.txt"));
}

TEST_F(TrackDialogTest, TextsAreEnglishUnlessTheLocaleIsExactlyFrench) {
  struct Case {
    std::uint32_t lcid;
    bool french;
    const char *caption, *save, *close, *file, *keyboard, *startLine, *separate;
  };
  // Canadian French gets the English texts: the language alone is not enough, the whole locale
  // number must match. The strings are cut where a letter from a to f follows a hex escape, which
  // would otherwise take it in.
  const Case cases[] = {
      {kLcidFrench, true,
       "D\xC3\xA9"
       "finition d'un circuit",
       "Enregistrer", "Annuler", "Fichier :", "Clav.auto", "Ligne de d\xC3\xA9part :",
       "Ligne d'arriv\xC3\xA9"
       "e diff\xC3\xA9rente de d\xC3\xA9part"},
      {kLcidFrenchCanada, false, "Track definition", "Save", "&Close", "File :", "Auto.keyb.",
       "Starting line :", "finishing line is not starting line"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.caption);
    // Must come before the dialog is opened, as the checks read the texts it has right after
    // opening.
    locale.set(c.lcid);
    CTrackDialog d;
    open(d);
    EXPECT_EQ(d.frenchUi, c.french);
    EXPECT_EQ(d.caption(), c.caption);
    EXPECT_EQ(d.text(IdSave), c.save);
    EXPECT_EQ(d.text(resources::IdCancel), c.close);
    EXPECT_EQ(d.text(IdFileLabel), c.file);
    EXPECT_EQ(d.text(IdAutoKeyboard), c.keyboard);
    EXPECT_EQ(d.text(IdStartLabel), c.startLine);
    EXPECT_EQ(d.text(IdSeparateFinish), c.separate);
    EXPECT_EQ(d.text(IdStartAFromGps), "Lat= ");
    // The members are shown in the controls.
    EXPECT_EQ(d.text(IdFileName), "oval");
    // The opening text of a number is the short "0"; the "Lat= " buttons write "0.000000" for the
    // same value.
    EXPECT_EQ(d.text(IdStartLatA), "0");
    host.close(d);
  }
}

TEST_F(TrackDialogTest, AutomaticKeyboardFollowsItsCheckBoxAndTheEditsFocus) {
  CTrackDialog d;
  open(d);
  // The focus alone must not bring up the keyboard while the box is unticked.
  host.focus(d, IdStartLatA);
  EXPECT_FALSE(host.inputPanelVisible()) << "automatic keyboard is off";

  host.click(d, IdAutoKeyboard);
  EXPECT_TRUE(d.autoKeyboard);
  EXPECT_TRUE(host.inputPanelVisible()) << "shown at once when ticked";
  host.focus(d, IdFileName);  // 1073 loses the focus, 1084 gains it
  EXPECT_TRUE(host.inputPanelVisible());
  // The check box is no edit, so moving to it hides the keyboard while the automatic mode stays
  // on.
  host.focus(d, IdAutoKeyboard);
  EXPECT_FALSE(host.inputPanelVisible());
  host.focus(d, IdStartAltitude);
  EXPECT_TRUE(host.inputPanelVisible());

  host.click(d, IdAutoKeyboard);
  EXPECT_FALSE(d.autoKeyboard);
  EXPECT_FALSE(host.inputPanelVisible()) << "hidden at once when unticked";
}

}  // namespace

namespace {

// +Split places a split across the way driven at the live position (20 m each side), after
// the others, saved at once beside the circuit file; the count button removes them all. A
// standing car has no heading: the split is refused with a word.
TEST_F(TrackDialogTest, SplitLinesAcrossTheWayDrivenAreSavedAtOnce) {
  locale.set(kLcidEnglishUs);
  CTrackDialog d;
  open(d, "genets");
  const std::string path = folder.path() + "genets.splits.txt";
  EXPECT_EQ(d.text(IdClearSplits), "0 splits");

  // Standing (no RMC yet, then 0 knots): refused, nothing written.
  host.answer(MessageResult::Ok);
  // Nothing was fed yet, so the parser has no speed and no course.
  host.click(d, IdAddSplit);
  feed("$GPRMC,101500.0,A,4650.5355,N,00033.2052,E,0.0,90.0,010626,,,A\r\n");
  host.answer(MessageResult::Ok);
  // This sentence does carry a course of 90.0, but at 0.0 knots it is refused too: a course
  // without movement is no heading.
  host.click(d, IdAddSplit);
  ASSERT_EQ(host.messageBoxes().size(), 2u);
  EXPECT_EQ(host.messageBoxes()[1].text, "Drive through the place of the split: no heading yet.");
  EXPECT_FALSE(std::filesystem::exists(path));

  // Driving east at 60 knots: a north-south split, 40 m long, through the position.
  feed("$GPRMC,101501.0,A,4650.5355,N,00033.2052,E,60.0,90.0,010626,,,A\r\n");
  // The heading is 90 degrees, so the split runs north-south. 20 m are about 0.00018 degrees of
  // latitude, which puts the ends near 46.842438 and 46.842078 around the position 46.842258.
  host.click(d, IdAddSplit);
  // Then north: an east-west one.
  feed("$GPRMC,101502.0,A,4650.6000,N,00033.3000,E,60.0,0.0,010626,,,A\r\n");
  host.click(d, IdAddSplit);
  EXPECT_EQ(d.text(IdClearSplits), "2 splits");
  // Read back from the file without closing or saving the dialog: the clicks alone must have
  // written both splits.
  const SplitsRead read = readSplitsFile(path);
  ASSERT_TRUE(read.error.empty()) << read.error;
  ASSERT_EQ(read.splits.size(), 2u);
  const GeodeticLine& east = read.splits[0];
  EXPECT_NEAR(east.longitudeA, east.longitudeB, 1e-6);
  EXPECT_NEAR((east.latitudeA + east.latitudeB) / 2, 46.842258, 1e-6);
  // The plane has its origin at end A, so the distance of B from the origin is the length of the
  // split.
  const LocalPlane plane = LocalPlane::at(east.latitudeA, east.longitudeA);
  const PlanarPoint b = plane.toLocal(east.latitudeB, east.longitudeB);
  EXPECT_NEAR(std::hypot(b.X, b.Y), 40.0, 0.1);  // six decimals of a degree
  // Heading north gives ends of equal latitude. Its place at index 1 shows that a new split goes
  // after the earlier ones.
  EXPECT_NEAR(read.splits[1].latitudeA, read.splits[1].latitudeB, 1e-6);
  // The file as it stands: six decimals, CR LF.
  EXPECT_EQ(timingtest::readFile(path).substr(0, 10), kartivo::formatFixed(east.latitudeA, 6) + ";");
  EXPECT_NE(timingtest::readFile(path).find("\r\n"), std::string::npos);

  // Removing the splits deletes the file instead of leaving an empty one.
  host.click(d, IdClearSplits);
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_EQ(d.text(IdClearSplits), "0 splits");
  // Still the two refusals: neither adding a split nor clearing them opens a box.
  EXPECT_EQ(host.messageBoxes().size(), 2u);
}

}  // namespace
