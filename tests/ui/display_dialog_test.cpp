// The display dialog base: measuring, full-screen stretching, the corner tap, the soft
// keyboard and the language rule, on the headless host.

#include "ui/display_dialog.h"
#include "platform/services.h"

#include <gtest/gtest.h>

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
constexpr DialogTemplate smallTemplate{990, "Petit", 160, 134, "MS Sans Serif", 8, smallControls};

HeadlessHost::Metrics handheld() {
  HeadlessHost::Metrics m;
  m.averageCharWidth = 6;
  m.charHeight = 16;
  return m;
}

struct Screen : CDisplayDialog {
  explicit Screen(const DialogTemplate* t = &smallTemplate) : CDisplayDialog(t, nullptr) {}
};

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
  std::vector<Rect> before;
  for (int i = 0; i < d.controlCount(); ++i) before.push_back(d.controlAt(i).rect);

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
    EXPECT_EQ(a.top, b.top * 320 / 268);
    EXPECT_EQ(a.height(), isCombo(d.controlAt(i).kind) ? 100 : b.height() * 320 / 268);
  }
  // The label at y = 24 units (48 pixels, 32 tall) lands at 57, 38 tall: truncated, not rounded.
  EXPECT_EQ(d.controlRect(2), (Rect{7, 57, 105, 95}));
}

TEST(DisplayDialog, WideScreenIsCappedTo800By600) {
  HeadlessHost host;
  host.setScreenSize({1024, 768});
  CDisplayDialog d(resources::DialogTiming);
  ASSERT_NE(d.dialogTemplate(), nullptr);
  ASSERT_TRUE(host.open(d));
  EXPECT_EQ(d.screenWidth, 800);
  EXPECT_EQ(d.screenHeight, 600);
  const Rect before = d.controlRect(1046);
  host.advance(3000);
  EXPECT_EQ(d.windowRect(), (Rect{0, 0, 800, 600}));
  const Rect after = d.controlRect(1046);
  EXPECT_EQ(after.left, before.left * 800 / d.designWidth);
  EXPECT_EQ(after.width(), before.width() * 800 / d.designWidth);
  EXPECT_EQ(after.height(), before.height() * 600 / d.designHeight);
}

// The lap table's columns on a 240-pixel dialog stretched to 800 pixels: each column
// widens as the list does (800 / 240, truncated), so headings such as "MaxSp" still fit.
TEST(DisplayDialog, ListColumnsWidenWithTheScreen) {
  HeadlessHost host(handheld());
  host.setScreenSize({1024, 768});
  Screen d;
  ASSERT_TRUE(host.open(d));
  const int widths[] = {20, 50, 40, 30, 30, 50, 80, 80};
  for (int i = 0; i < 8; ++i) d.listInsertColumn(5, i, "c" + std::to_string(i), widths[i], Align::Right);
  const int listBefore = d.controlRect(5).width();
  host.advance(3000);
  ASSERT_EQ(d.expanded, 1);
  EXPECT_EQ(d.controlRect(5).width(), listBefore * 800 / 240);
  ASSERT_EQ(d.listColumnCount(5), 8);
  for (int i = 0; i < 8; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(d.listColumn(5, i).width, widths[i] * 800 / 240);
    EXPECT_EQ(d.listColumn(5, i).title, "c" + std::to_string(i));
    EXPECT_EQ(d.listColumn(5, i).align, Align::Right);
  }
  // Expanded once: a corner tap does not widen them again.
  host.lButtonDown(d, 0, 0);
  EXPECT_EQ(d.listColumn(5, 3).width, 100);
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
  d.autoFullScreen = 0;
  ASSERT_TRUE(host.open(d));
  EXPECT_FALSE(host.timerActive(d, 5));
  const Rect window = d.windowRect();
  host.advance(10000);
  EXPECT_EQ(d.expanded, 0);
  EXPECT_EQ(d.windowRect(), window);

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
  host.lButtonDblClk(d, 3, 3);
  EXPECT_EQ(d.expanded, 1);
}

TEST(DisplayDialog, AutoFullScreenWaitsThreeSecondsAndEachOpeningMeasuresAgain) {
  HeadlessHost host(handheld());
  Screen d;
  host.onEveryModal(990, [&](Dialog&) {
    EXPECT_EQ(d.expanded, 0);
    EXPECT_EQ(d.designWidth, 240);
    host.advance(2999);
    EXPECT_EQ(d.expanded, 0);
    host.advance(1);
    EXPECT_EQ(d.expanded, 1);
    d.endDialog(IdCancel);
  });
  EXPECT_EQ(d.doModal(), IdCancel);
  EXPECT_EQ(d.doModal(), IdCancel);
}

TEST(DisplayDialog, SoftKeyboardFollowsTheFocusWhenPresent) {
  HeadlessHost host;
  Screen d;
  ASSERT_TRUE(host.open(d));
  d.showSoftKeyboard();
  d.showSoftKeyboard();
  EXPECT_TRUE(host.inputPanelVisible());
  EXPECT_EQ(host.inputPanelShows(), 1);
  hideSoftKeyboard(d);
  EXPECT_FALSE(host.inputPanelVisible());
  host.setInputPanelPresent(false);
  showSoftKeyboard(d);
  EXPECT_FALSE(host.inputPanelVisible());
  EXPECT_EQ(host.inputPanelShows(), 1);
}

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
  EXPECT_FALSE(applyLanguage(d, {1052}, true, platform::Services().lcid()));
  EXPECT_EQ(d.text(1052), "File :");
  locale.set(kLcidFrench);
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
  applyLanguage(d, {1043, 2}, false, 1033);
  EXPECT_EQ(d.caption(), "Kartivo !");
  EXPECT_EQ(d.text(1043), "Save");
  EXPECT_EQ(d.text(2), "&Close");
}

}  // namespace
