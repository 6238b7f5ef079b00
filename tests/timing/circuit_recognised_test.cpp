// The circuit recognised by itself, through the presenter as the timing screen runs it: the
// track files of the program folder hold the bundled circuit and decoys, the settings name
// no track, and the bundled session is fed one step per fix.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "circuit_layouts.h"
#include "timing_rig.h"
#include "timing/timing_texts.h"

namespace {

using timingtest::genetsTrack;
using timingtest::readFile;
using timingtest::writeFile;
using timingtest::writeLayout;

const std::string& genetsSession() {
  static const std::string s = readFile(KARTIVO_SOURCE_DIR "/samples/genets-session.nmea");
  return s;
}

// The presenter with the settings a screen reloads at every reset: the folder, the track
// name, and whether that name is no track chosen.
struct AutoRig {
  struct NamingScreen : timingtest::FakeScreen {
    std::vector<std::string> trackNames;  // every showTrackName
    void showTrackName(const std::string& name) override { trackNames.push_back(name); }
  };
  CNmeaParser parser;
  CFixQueue fixes{parser};
  timingtest::FakeMessages messages;
  NamingScreen naming;
  CTimingPresenter presenter{parser, messages, &naming};
  std::string storedName;
  std::vector<std::string> statuses;  // every status text that differs from the one before

  AutoRig(const std::string& folder, const std::string& trackName, bool findCircuit, bool french = false)
      : storedName(trackName) {
    naming.presenter = &presenter;
    presenter.frenchUi = french;
    naming.settingsLoader = [this, folder, findCircuit](TimingSettings& s) {
      s.programFolder = folder;
      s.trackName = storedName;
      s.findCircuit = findCircuit;
    };
    presenter.resetRun();
  }

  void feed(const std::string& nmea) {
    fixes.feed(reinterpret_cast<const std::uint8_t*>(nmea.data()), nmea.size());
    fixes.consume([&](const GpsFix& fix) {
      presenter.timingStep(fix);
      if (statuses.empty() || statuses.back() != presenter.statusText) statuses.push_back(presenter.statusText);
    });
  }

  // Lap rows as the table shows them, newest first.
  std::vector<std::array<std::string, LapCellCount>> rows() const {
    std::vector<std::array<std::string, LapCellCount>> out;
    for (const LapRow& r : presenter.laps.lapTable()) out.push_back(r.cells);
    return out;
  }
};

class CircuitRecognised : public ::testing::Test {
 protected:
  void SetUp() override {
    if (genetsSession().empty() || genetsTrack().empty()) GTEST_SKIP() << "no bundled circuit";
    folder = timingtest::scratchFolder(::testing::UnitTest::GetInstance()->current_test_info()->name());
    ASSERT_TRUE(writeLayout(folder, "decoy-5km", 5000));
    ASSERT_TRUE(writeLayout(folder, "decoy-50km", 50000));
  }

  // The laps of the session timed on `name`'s file, loaded before the first fix as Load
  // does: what the recognised circuit must give.
  std::vector<std::array<std::string, LapCellCount>> lapsOnTrack(const std::string& name) {
    AutoRig chosen(folder, name, false);
    EXPECT_TRUE(chosen.presenter.loadResults());
    chosen.feed(genetsSession());
    return chosen.rows();
  }

  std::string folder;
};

// Among decoys 5 km and 50 km away the bundled circuit is recognised at the first usable
// fix: loaded without a question, named in the status line and to the screen, its laps
// timed as if it had been chosen; the choice stays across a reset while the settings name
// no track, and gives way to a track they name.
TEST_F(CircuitRecognised, AmongDecoysFiveAndFiftyKilometresAway) {
  writeFile(folder + "genets.resultat.txt", genetsTrack());
  const auto expected = lapsOnTrack("genets");
  ASSERT_GE(expected.size(), 5u);

  AutoRig rig(folder, "track", true);
  rig.feed(genetsSession());
  ASSERT_EQ(rig.presenter.recognisedCircuit(), "genets");
  EXPECT_EQ(rig.presenter.settings.trackName, "genets");
  EXPECT_EQ(rig.naming.trackNames.back(), "genets");
  ASSERT_GE(rig.statuses.size(), 2u);
  EXPECT_EQ(rig.statuses[0], "Circuit recognised: genets");
  EXPECT_EQ(rig.statuses[1], "Timing in progress... Be careful !");
  EXPECT_TRUE(rig.messages.shown.empty()) << rig.messages.shown.front().text;
  EXPECT_EQ(rig.rows(), expected);
  // Saved where the circuit's own results go.
  EXPECT_EQ(rig.presenter.resultsFileName(), folder + "genets.resultat.txt");

  rig.presenter.resetRun();  // as after a sleep: the settings are loaded again
  EXPECT_EQ(rig.presenter.settings.trackName, "genets");
  rig.storedName = "other";
  rig.presenter.resetRun();
  EXPECT_FALSE(rig.presenter.recognisedCircuit());
  EXPECT_EQ(rig.presenter.settings.trackName, "other");

  AutoRig french(folder, "circuit", true, true);
  french.feed(genetsSession());
  EXPECT_EQ(french.statuses.at(0), "Circuit reconnu : genets");
}

// With decoys only, nothing is recognised and the screen behaves as it does without the
// search: the same statuses, buttons and (after Start) the same laps.
TEST_F(CircuitRecognised, NoneWithDecoysOnly) {
  AutoRig searching(folder, "track", true), plain(folder, "track", false);
  const std::string& session = genetsSession();
  const std::size_t half = session.find("$GPGGA,140600");
  ASSERT_NE(half, std::string::npos);
  for (AutoRig* r : {&searching, &plain}) {
    r->feed(session.substr(0, half));
    r->presenter.startRun();
    r->feed(session.substr(half));
  }
  EXPECT_FALSE(searching.presenter.recognisedCircuit());
  EXPECT_EQ(searching.presenter.settings.trackName, "track");
  EXPECT_TRUE(searching.naming.trackNames.empty());
  EXPECT_EQ(searching.statuses, plain.statuses);
  EXPECT_EQ(searching.statuses.front(), timing_text::GoToStartLine.english);
  for (const AutoRig* r : {&searching, &plain}) EXPECT_TRUE(r->naming.buttons.at(TimingButton::Stop).enabled);
  EXPECT_FALSE(searching.rows().empty());
  EXPECT_EQ(searching.rows(), plain.rows());
}

// Only when no track is chosen: a named track, or a default name that has its own track
// file (here far away), is left as it is.
TEST_F(CircuitRecognised, OnlyWhenNoTrackIsChosen) {
  writeFile(folder + "genets.resultat.txt", genetsTrack());
  writeLayout(folder, "track", 50000);
  struct Case {
    const char* trackName;
    bool findCircuit;
    bool recognised;
  } cases[] = {{"circuit", true, true}, {"track", true, false}, {"circuit", false, false}, {"mine", false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.trackName);
    AutoRig rig(folder, c.trackName, c.findCircuit);
    rig.feed(genetsSession().substr(0, 2000));
    EXPECT_EQ(rig.presenter.recognisedCircuit().has_value(), c.recognised);
    EXPECT_EQ(rig.presenter.settings.trackName, c.recognised ? "genets" : c.trackName);
  }
}

// Layouts sharing the start line (a long one, a club one 5 m along the track, a short one):
// the nearest is loaded first; the first lap (1316 m) says the club layout, which is loaded
// in its place with the session timed again on its lines: the laps are those of the club
// layout chosen from the start, after its own stored lap, none of the short one's.
TEST_F(CircuitRecognised, LayoutsSharingTheStartLineDecidedByTheFirstLap) {
  writeLayout(folder, "a-long", 0, 2600);
  writeLayout(folder, "b-club", 5, 1310, true);
  writeLayout(folder, "c-short", 0, 900);
  const auto expected = lapsOnTrack("b-club");
  ASSERT_GE(expected.size(), 5u);
  EXPECT_EQ(expected.back()[5], "1310");

  AutoRig rig(folder, "track", true);
  rig.feed(genetsSession());
  ASSERT_EQ(rig.presenter.recognisedCircuit(), "b-club");
  EXPECT_EQ(rig.naming.trackNames, (std::vector<std::string>{"c-short", "b-club"}));
  EXPECT_EQ(rig.statuses.at(0), "Circuit recognised: c-short");
  EXPECT_NE(std::find(rig.statuses.begin(), rig.statuses.end(), "Circuit recognised: b-club"), rig.statuses.end());
  EXPECT_EQ(rig.rows(), expected);
  EXPECT_EQ(rig.presenter.resultsFileName(), folder + "b-club.resultat.txt");
}

}  // namespace
