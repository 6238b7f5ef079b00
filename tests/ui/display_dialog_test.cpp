// The display dialog base: measuring, full-screen stretching, the corner tap, the soft
// keyboard and the language rule, on the headless host.

#include "ui/display_dialog.h"
#include "platform/services.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/testing/headless_host.h"
#include "platform/user_locale.h"
#include "resources/resources.h"

using namespace platform;

namespace {

// 160 x 134 dialog units: 240 x 268 pixels with 6-pixel characters 16 pixels high.
constexpr ControlTemplate smallControls[] = {
    {1, ControlKind::Button, 0, 2, 42, 11, "A", StyleNone},
    {2, ControlKind::Label, 5, 24, 65, 16, "-", StyleNone},
    {3, ControlKind::ComboEdit, 21, 40, 29, 118, "", StyleNone},
    {4, ControlKind::ComboList, 84, 40, 52, 99, "", StyleNone},
    {NoId, ControlKind::Label, 0, 80, 133, 8, "about", StyleNone},
    {5, ControlKind::ListView, 0, 90, 160, 44, "", StyleNone},
};
// The id 990 is also the key under which the modal test registers its callback.
constexpr DialogTemplate smallTemplate{990, "Petit", 160, 134, "MS Sans Serif", 8, smallControls};

// A horizontal dialog unit is a quarter of the average character width and a vertical one an
// eighth of the character height: 160 * 6 / 4 = 240 and 134 * 16 / 8 = 268.
HeadlessHost::Metrics handheld() {
  HeadlessHost::Metrics m;
  m.averageCharWidth = 6;
  m.charHeight = 16;
  return m;
}

// Adds no behaviour of its own, so these tests exercise CDisplayDialog itself, on the small
// template unless another is passed.
struct Screen : CDisplayDialog {
  explicit Screen(const DialogTemplate* t = &smallTemplate) : CDisplayDialog(t, nullptr) {}
};

// Tells apart the two kinds whose stretched height is a fixed 100 pixels instead of following the
// screen.
bool isCombo(ControlKind k) { return k == ControlKind::ComboEdit || k == ControlKind::ComboList; }

TEST(DisplayDialog, HandheldScreenStretchesEveryControlInIntegerSteps) {
  HeadlessHost host(handheld());
  host.setScreenSize({240, 320});
  Screen d;
  ASSERT_TRUE(host.open(d));
  EXPECT_EQ(d.designWidth, 240);
  EXPECT_EQ(d.designHeight, 268);
  EXPECT_EQ(d.screenWidth, 240);
  EXPECT_EQ(d.screenHeight, 320);
  EXPECT_EQ(d.expanded, 0);
  // Copies, taken while expanded is still 0: expansion moves the controls, and the checks below
  // need the opening rectangles.
  std::vector<Rect> before;
  for (int i = 0; i < d.controlCount(); ++i) before.push_back(d.controlAt(i).rect);

  // Time on the host moves only when the test advances it; 3000 ms is exactly the delay after
  // which timer 5 expands the dialog.
  host.advance(3000);
  EXPECT_EQ(d.expanded, 1);
  EXPECT_FALSE(host.timerActive(d, 5));
  EXPECT_EQ(d.windowRect(), (Rect{0, 0, 240, 320}));
  for (int i = 0; i < d.controlCount(); ++i) {
    SCOPED_TRACE(i);
    const Rect& b = before[static_cast<std::size_t>(i)];
    const Rect& a = d.controlAt(i).rect;
    EXPECT_EQ(a.left, b.left);
    EXPECT_EQ(a.width(), b.width());
    // The product comes before the division: 320 / 268 alone is 1 in integers and would stretch
    // nothing. Horizontally the ratio is 240 / 240, so left and width stay.
    EXPECT_EQ(a.top, b.top * 320 / 268);
    EXPECT_EQ(a.height(), isCombo(d.controlAt(i).kind) ? 100 : b.height() * 320 / 268);
  }
  // The label at y = 24 units (48 pixels, 32 tall) lands at 57, 38 tall: truncated, not rounded.
  EXPECT_EQ(d.controlRect(2), (Rect{7, 57, 105, 95}));
}

// A laptop's display is filled whole, whatever its size: no 800 x 600 cap. Fonts follow the
// smaller stretch, so a 16:9 display gets figures as large, relative to its height, as 4:3.
TEST(DisplayDialog, WideScreensAreFilledWhole) {
  for (Size screen : {Size{800, 600}, Size{1024, 768}, Size{1920, 1080}, Size{2560, 1600}}) {
    SCOPED_TRACE(testing::Message() << screen.width << "x" << screen.height);
    HeadlessHost host;
    host.setScreenSize(screen);
    CDisplayDialog d(resources::DialogTiming);
    ASSERT_NE(d.dialogTemplate(), nullptr);
    ASSERT_TRUE(host.open(d));
    EXPECT_EQ(d.screenWidth, screen.width);
    EXPECT_EQ(d.screenHeight, screen.height);
    // Both rectangles must be read before the clock moves, since every expected value below is a
    // ratio to the unstretched client area.
    const Rect before = d.controlRect(1046);
    const Rect design = d.clientRect();
    host.advance(3000);
    EXPECT_EQ(d.windowRect(), (Rect{0, 0, screen.width, screen.height}));
    const Rect after = d.controlRect(1046);
    EXPECT_EQ(after.left, before.left * screen.width / design.width());
    EXPECT_EQ(after.width(), before.width() * screen.width / design.width());
    EXPECT_EQ(after.height(), before.height() * screen.height / design.height());
    EXPECT_DOUBLE_EQ(d.fontScale(), std::min(static_cast<double>(screen.width) / design.width(),
                                             static_cast<double>(screen.height) / design.height()));
    // Font sizes round to the nearest integer, unlike control rectangles, which truncate.
    EXPECT_EQ(d.scaled(15), static_cast<int>(std::lround(15 * d.fontScale())));
  }
}

// A window the user resizes is laid out again from its opening layout, so resizing back
// and forth leaves no drift, and its fonts follow.
TEST(DisplayDialog, ResizedWindowIsLaidOutFromItsOpeningLayout) {
  HeadlessHost host(handheld());
  host.setScreenSize({240, 320});
  Screen d;
  d.autoFullScreen = 0;
  ASSERT_TRUE(host.open(d));
  std::vector<Rect> opening;
  for (int i = 0; i < d.controlCount(); ++i) opening.push_back(d.controlAt(i).rect);
  // Twice the design size of 240 x 268, so the opening rectangle {7, 48, 105, 80} doubles on each
  // edge and both stretch factors are 2.
  d.onSize(480, 536);
  EXPECT_EQ(d.controlRect(2), (Rect{14, 96, 210, 160}));
  EXPECT_DOUBLE_EQ(d.fontScale(), 2.0);
  // An uneven size in between: 333 / 240 and 777 / 268 both truncate, so scaling from the current
  // rectangles instead of the opening ones would not come back exactly.
  d.onSize(333, 777);
  d.onSize(240, 268);
  EXPECT_DOUBLE_EQ(d.fontScale(), 1.0);
  for (int i = 0; i < d.controlCount(); ++i) EXPECT_EQ(d.controlAt(i).rect, opening[static_cast<std::size_t>(i)]) << i;
}

// The corner tap is never a tap on a control: on every large screen, at every size, no
// control reaches into the corner zone.
TEST(DisplayDialog, NoControlInTheCornerZone) {
  for (int resource : {resources::DialogTiming, resources::DialogViewer, resources::DialogPerformance}) {
    for (Size screen : {Size{800, 600}, Size{1024, 768}, Size{1920, 1080}}) {
      SCOPED_TRACE(testing::Message() << resource << " " << screen.width << "x" << screen.height);
      HeadlessHost host;
      host.setScreenSize(screen);
      CDisplayDialog d(resource);
      // Keeps the layout unexpanded until the tap in the second pass.
      d.autoFullScreen = 0;
      ASSERT_TRUE(host.open(d));
      const Rect zone{0, 0, CDisplayDialog::CornerZone, CDisplayDialog::CornerZone};
      // The comparisons are strict, so a control whose left or top edge lies exactly on the zone's
      // far edge does not count as overlapping.
      auto overlaps = [&](const Rect& r) {
        return r.left < zone.right && r.right > zone.left && r.top < zone.bottom && r.bottom > zone.top;
      };
      // The windowed layout has to be checked first, because the tap in the second pass expands
      // the same dialog and nothing here shrinks it again.
      for (bool full : {false, true}) {
        if (full) host.lButtonDown(d, 10, 10);
        EXPECT_EQ(d.expanded, full ? 1 : 0);
        for (int i = 0; i < d.controlCount(); ++i) {
          EXPECT_FALSE(overlaps(d.controlAt(i).rect)) << "control " << d.controlAt(i).id << (full ? " full" : "");
          // A control collapsed to no width at x = 0 would pass the overlap test, as its right
          // edge is not beyond the zone's left edge; this catches it.
          EXPECT_GT(d.controlAt(i).rect.width(), 0);
        }
      }
    }
  }
}

TEST(DisplayDialog, ScreenUpTo800IsTakenAsItIs) {
  HeadlessHost host;
  host.setScreenSize({800, 480});
  Screen d;
  ASSERT_TRUE(host.open(d));
  EXPECT_EQ(d.screenWidth, 800);
  EXPECT_EQ(d.screenHeight, 480);
}

TEST(DisplayDialog, WithoutAutoFullScreenOnlyACornerTapExpandsAndOnlyOnce) {
  HeadlessHost host(handheld());
  Screen d;
  // Set before opening, because opening is what would start timer 5.
  d.autoFullScreen = 0;
  ASSERT_TRUE(host.open(d));
  EXPECT_FALSE(host.timerActive(d, 5));
  const Rect window = d.windowRect();
  host.advance(10000);
  EXPECT_EQ(d.expanded, 0);
  EXPECT_EQ(d.windowRect(), window);

  // The expanding tap stands last, since expanded stays 1 afterwards. The first two each miss on
  // one axis only: 30 is already outside the zone, 29 still inside, so both coordinates must be
  // within it.
  struct Tap {
    int x, y;
    bool expands;
  } taps[] = {{30, 10, false}, {10, 30, false}, {100, 100, false}, {29, 29, true}};
  for (const Tap& t : taps) {
    SCOPED_TRACE(testing::Message() << t.x << "," << t.y);
    host.lButtonDown(d, t.x, t.y);
    EXPECT_EQ(d.expanded, t.expands ? 1 : 0);
  }
  EXPECT_EQ(d.windowRect(), (Rect{0, 0, 240, 320}));

  // A second tap, or the double-click of the same tap, changes nothing.
  const Rect moved{1, 2, 3, 4};
  // A rectangle no layout would give this control, so a second expansion would show by overwriting
  // it.
  d.moveControl(1, moved);
  host.lButtonDown(d, 0, 0);
  host.lButtonDblClk(d, 0, 0);
  EXPECT_EQ(d.controlRect(1), moved);
}

TEST(DisplayDialog, DoubleClickInTheCornerExpands) {
  HeadlessHost host(handheld());
  Screen d;
  d.autoFullScreen = 0;
  ASSERT_TRUE(host.open(d));
  // No single tap comes first: the double-click message alone must be enough to expand.
  host.lButtonDblClk(d, 3, 3);
  EXPECT_EQ(d.expanded, 1);
}

TEST(DisplayDialog, AutoFullScreenWaitsThreeSecondsAndEachOpeningMeasuresAgain) {
  HeadlessHost host(handheld());
  Screen d;
  // The callback runs inside doModal, and endDialog there supplies the value doModal returns.
  host.onEveryModal(990, [&](Dialog&) {
    EXPECT_EQ(d.expanded, 0);
    EXPECT_EQ(d.designWidth, 240);
    // Brackets the delay to the millisecond: nothing at 2999, expanded at 3000.
    host.advance(2999);
    EXPECT_EQ(d.expanded, 0);
    host.advance(1);
    EXPECT_EQ(d.expanded, 1);
    d.endDialog(IdCancel);
  });
  EXPECT_EQ(d.doModal(), IdCancel);
  // The first run ended with expanded at 1, so the callback's opening checks pass again only if
  // each opening resets the flag and restarts the timer.
  EXPECT_EQ(d.doModal(), IdCancel);
}

TEST(DisplayDialog, SoftKeyboardFollowsTheFocusWhenPresent) {
  HeadlessHost host;
  Screen d;
  ASSERT_TRUE(host.open(d));
  d.showSoftKeyboard();
  // Asking again while the panel is already up must not count as another show, hence the single
  // show expected below.
  d.showSoftKeyboard();
  EXPECT_TRUE(host.inputPanelVisible());
  EXPECT_EQ(host.inputPanelShows(), 1);
  hideSoftKeyboard(d);
  EXPECT_FALSE(host.inputPanelVisible());
  // With no panel on the device a request is ignored: it stays hidden and the show count remains
  // 1.
  host.setInputPanelPresent(false);
  showSoftKeyboard(d);
  EXPECT_FALSE(host.inputPanelVisible());
  EXPECT_EQ(host.inputPanelShows(), 1);
}

// 1036 is 0x40C and 3084 is 0xC0C, the same primary language with another region, so comparing the
// language part alone would wrongly take 3084 as French.
TEST(LanguageRule, EnglishTextsUnlessTheLocaleIsExactlyFrench) {
  struct Case {
    unsigned long lcid;
    bool french;
  } cases[] = {{1036, true}, {1033, false}, {3084, false}, {0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lcid);
    HeadlessHost host;
    CDisplayDialog d(resources::DialogSettings);
    ASSERT_TRUE(host.open(d));
    // Read before applyLanguage, which replaces the caption for the other locales; the resource's
    // own texts are the French ones.
    const std::string frenchCaption = d.caption();
    EXPECT_EQ(applyLanguage(d, {1052, 1039, 1127}, true, c.lcid), c.french);
    EXPECT_EQ(d.text(1052), c.french ? "Fichier :" : "File :");
    EXPECT_EQ(d.text(1039), c.french ? "Création" : "New");
    EXPECT_EQ(d.text(1127), "&OBD");  // no English text: unchanged
    EXPECT_EQ(d.caption(), c.french ? frenchCaption : "Settings");
    EXPECT_EQ(d.text(1033), "Ligne d'arrivée différente de départ");  // not in the list
  }
}

TEST(LanguageRule, TakesTheUserLocaleWhenNoneIsGiven) {
  FixedUserLocale locale(kLcidFrenchCanada);
  setUserLocale(&locale);
  HeadlessHost host;
  CDisplayDialog d(resources::DialogSettings);
  ASSERT_TRUE(host.open(d));
  // The locale id comes from the installed user locale, here Canadian French, which gets English
  // texts.
  EXPECT_FALSE(applyLanguage(d, {1052}, true, platform::Services().lcid()));
  EXPECT_EQ(d.text(1052), "File :");
  locale.set(kLcidFrench);
  // A new dialog, because the first already holds the English text and could not show that the
  // French one is left in place.
  CDisplayDialog french(resources::DialogSettings);
  ASSERT_TRUE(host.open(french));
  EXPECT_TRUE(applyLanguage(french, {1052}, true, platform::Services().lcid()));
  EXPECT_EQ(french.text(1052), "Fichier :");
  setUserLocale(nullptr);
}

TEST(LanguageRule, CaptionStaysWhenNotAsked) {
  HeadlessHost host;
  CDisplayDialog d(resources::DialogTiming);
  ASSERT_TRUE(host.open(d));
  // Here 1033 is the locale, not the control id of the earlier test. The false argument protects
  // only the caption; the listed controls still turn English.
  applyLanguage(d, {1043, 2}, false, 1033);
  EXPECT_EQ(d.caption(), "Kartivo !");
  EXPECT_EQ(d.text(1043), "Save");
  EXPECT_EQ(d.text(2), "&Close");
}

}  // namespace
