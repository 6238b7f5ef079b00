// The rules every dialog template, the string table and the view menus must keep,
// plus spot checks of rows against the control tables.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "resources/resources.h"

namespace {

using namespace platform;
using namespace resources;

// Kept in the order of allDialogTemplates(), because the first test compares the two lists element
// by element; a new dialog must be added here at the same place. 106 is left out since that number
// belongs to the French view menu, which findMenuTemplate() returns.
const std::vector<int> dialogNumbers = {101, 102, 103, 104, 105, 107, 108, 109, 110};

// A combo's template height is that of its dropped list; its field is about this tall.
constexpr int comboFieldHeight = 12;

bool isCombo(ControlKind kind) { return kind == ControlKind::ComboEdit || kind == ControlKind::ComboList; }

// Gives the text as well as the id because unnumbered labels share NoId. The text must not be
// null, as it is appended to a std::string; TextsArePresentAndUtf8 therefore checks the pointer
// before it calls this.
std::string describe(const DialogTemplate& d, const ControlTemplate& c) {
  return "dialog " + std::to_string(d.resource) + " control " + std::to_string(c.id) + " \"" + c.text + "\"";
}

// Returns the first row with this id, as a pointer into the template's own rows, or null when
// there is none. With NoId it would give just the first unnumbered control, so a test that needs
// those walks the rows itself.
const ControlTemplate* findControl(const DialogTemplate& d, int id) {
  for (const ControlTemplate& c : d.controls) {
    if (c.id == id) return &c;
  }
  return nullptr;
}

// Every byte sequence is well-formed UTF-8 (no Latin-1 accents slipped in).
bool isUtf8(const char* s) {
  const auto* p = reinterpret_cast<const unsigned char*>(s);
  while (*p) {
    // The top bits of the lead byte tell how many bytes follow: 0xC3 >> 5 is 6, so one; 0xE9 >> 4
    // is 0xE, so two. A Latin-1 é is the single byte 0xE9, and a plain letter after it then fails
    // the continuation test. A stray continuation byte such as 0xA9 matches no pattern and gives
    // -1.
    int follow = *p < 0x80 ? 0 : (*p >> 5) == 0x6 ? 1 : (*p >> 4) == 0xE ? 2 : (*p >> 3) == 0x1E ? 3 : -1;
    if (follow < 0) return false;
    ++p;
    for (int i = 0; i < follow; ++i, ++p) {
      // A continuation byte has 10 as its top two bits. The terminating zero doesn't, so a
      // sequence cut short by the end of the string returns false here, before the pointer can
      // pass the terminator.
      if ((*p >> 6) != 0x2) return false;
    }
  }
  return true;
}

TEST(DialogTemplates, AreFoundByNumberAndListedInOrder) {
  std::vector<int> listed;
  for (const DialogTemplate& d : allDialogTemplates()) listed.push_back(d.resource);
  EXPECT_EQ(listed, dialogNumbers);
  for (int n : dialogNumbers) {
    const DialogTemplate* d = findDialogTemplate(n);
    ASSERT_NE(d, nullptr) << n;
    EXPECT_EQ(d->resource, n);
  }
  // The numbers next to the range, 100 and 111, must give null, and so must 106 and 1099, which
  // are menus and not dialogs.
  for (int n : {-1, 0, 100, 106, 111, 1099}) EXPECT_EQ(findDialogTemplate(n), nullptr) << n;
}

TEST(DialogTemplates, HaveACaptionTheHandheldFontAndControls) {
  for (const DialogTemplate& d : allDialogTemplates()) {
    SCOPED_TRACE(d.resource);
    ASSERT_NE(d.caption, nullptr);
    EXPECT_GT(std::strlen(d.caption), 0u);
    EXPECT_STREQ(d.fontFace, "MS Sans Serif");
    EXPECT_EQ(d.fontPoints, 8);
    EXPECT_FALSE(d.controls.empty());
  }
}

TEST(DialogTemplates, ControlIdsAreUniqueWithinADialog) {
  for (const DialogTemplate& d : allDialogTemplates()) {
    std::set<int> seen;
    for (const ControlTemplate& c : d.controls) {
      // NoId may appear many times in one dialog, so it stays out of the set; insert() reports
      // false for an id already there.
      if (c.id == NoId) continue;
      EXPECT_TRUE(seen.insert(c.id).second) << describe(d, c) << " appears twice";
    }
  }
}

TEST(DialogTemplates, EveryControlLiesInsideItsDialog) {
  for (const DialogTemplate& d : allDialogTemplates()) {
    for (const ControlTemplate& c : d.controls) {
      // Only the closed field of a combo has to fit. Control 1093 of dialog 103 starts at y 82
      // with height 75, so its list would end at 157 in a dialog 110 high, but the field ends at
      // 82 + 12 = 94.
      const int height = isCombo(c.kind) ? std::min(c.height, comboFieldHeight) : c.height;
      EXPECT_TRUE(c.x >= 0 && c.y >= 0 && c.width > 0 && c.height > 0 && c.x + c.width <= d.width &&
                  c.y + height <= d.height)
          << describe(d, c) << " at " << c.x << "," << c.y << " " << c.width << "x" << c.height << " in " << d.width
          << "x" << d.height;
    }
  }
}

TEST(DialogTemplates, TextsArePresentAndUtf8) {
  for (const DialogTemplate& d : allDialogTemplates()) {
    EXPECT_TRUE(isUtf8(d.caption)) << d.resource;
    for (const ControlTemplate& c : d.controls) {
      ASSERT_NE(c.text, nullptr) << "dialog " << d.resource << " control " << c.id;
      EXPECT_TRUE(isUtf8(c.text)) << describe(d, c);
    }
  }
}

// A flag on the wrong row is a data-entry slip: each flag belongs to some kinds only.
TEST(DialogTemplates, StylesSuitTheirControlKind) {
  struct Rule {
    std::uint32_t flag;
    std::vector<ControlKind> kinds;
  };
  // StyleHidden and StyleDisabled have no row here, so they are accepted on every kind. A new flag
  // goes unchecked until it gets a row.
  const std::vector<Rule> rules = {
      {StyleSorted, {ControlKind::ComboEdit, ControlKind::ComboList}},
      {StyleGroup, {ControlKind::Radio}},
      {StyleMultiline, {ControlKind::Edit}},
      {StyleNumber, {ControlKind::Edit}},
      {StyleReadOnly, {ControlKind::Edit}},
      {StyleCheckBoxes, {ControlKind::ListView}},
      {StyleFullRow, {ControlKind::ListView}},
      {StyleGridLines, {ControlKind::ListView}},
      {StyleNoHeader, {ControlKind::ListView}},
      {StyleVertical, {ControlKind::Slider}},
      {StyleVScroll, {ControlKind::Edit, ControlKind::ListView}},
      {StyleNotify, {ControlKind::Label}},
  };
  for (const DialogTemplate& d : allDialogTemplates()) {
    for (const ControlTemplate& c : d.controls) {
      for (const Rule& r : rules) {
        if (c.style & r.flag) {
          EXPECT_NE(std::find(r.kinds.begin(), r.kinds.end(), c.kind), r.kinds.end())
              << describe(d, c) << " has style flag " << r.flag;
        }
      }
    }
  }
}

TEST(DialogTemplates, RadioGroupsStartWithTheGroupStyle) {
  for (const DialogTemplate& d : allDialogTemplates()) {
    bool inRadioRun = false;
    for (const ControlTemplate& c : d.controls) {
      const bool radio = c.kind == ControlKind::Radio;
      // Only the first radio button of an unbroken run must carry StyleGroup; a control of another
      // kind ends the run. A grouped radio, a plain one, a label and another plain radio would
      // fail on the last, because the label has reset inRadioRun.
      if (radio && !inRadioRun) {
        EXPECT_TRUE(c.style & StyleGroup) << describe(d, c) << " starts a radio group";
      }
      inRadioRun = radio;
    }
  }
}

// Having none passes too. The kind is what counts, not the id: in dialog 102 the default button is
// control 2, "&Fermer".
TEST(DialogTemplates, HaveOneDefaultButtonAtMost) {
  for (const DialogTemplate& d : allDialogTemplates()) {
    EXPECT_LE(std::count_if(d.controls.begin(), d.controls.end(),
                            [](const ControlTemplate& c) { return c.kind == ControlKind::DefaultButton; }),
              1)
        << d.resource;
  }
}

// Dialogs whose layout is ours: kinds, texts and states as documented.
TEST(DialogTemplates, LaidOutRowsMatchTheControlTables) {
  struct Case {
    int dialog;
    int id;
    ControlKind kind;
    const char* text;
    std::uint32_t style;
  };
  // Position and size are left out here, unlike in RowsMatchTheControlTables. The whole style word
  // is compared, so an extra flag fails as much as a missing one, and the trailing space in "Lat=
  // " counts.
  const Case cases[] = {
      {105, 1084, ControlKind::Edit, "", StyleNone},
      {105, 1094, ControlKind::Button, "Lat= ", StyleNone},
      {105, 1096, ControlKind::Button, "Lat= ", StyleDisabled},
      {105, 1089, ControlKind::Edit, "", StyleDisabled},
      {105, 1090, ControlKind::Edit, "", StyleNone},
      {105, 1033, ControlKind::CheckBox, "Ligne d'arrivée différente de départ", StyleNone},
      {105, 1, ControlKind::DefaultButton, "Enregistrer", StyleNone},
      {107, 1110, ControlKind::CheckBox, "Utiliser l'interface OBD (ELM327)", StyleNone},
      {107, 1114, ControlKind::ComboEdit, "", StyleNone},
      {107, 1125, ControlKind::Label, "Délai de réponse :", StyleNone},
      {107, 1112, ControlKind::ListView, "", StyleNoHeader | StyleCheckBoxes | StyleFullRow | StyleGridLines},
      {107, 1, ControlKind::DefaultButton, "OK", StyleNone},
      {108, 1121, ControlKind::ComboList, "", StyleSorted},
      {108, 1122, ControlKind::Edit, "", StyleMultiline | StyleVScroll},
      {108, 1124, ControlKind::CheckBox, "Mode Monitoring", StyleNone},
      {108, 2, ControlKind::Button, "Fermer", StyleNone},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE("dialog " + std::to_string(k.dialog) + " control " + std::to_string(k.id));
    const DialogTemplate* d = findDialogTemplate(k.dialog);
    ASSERT_NE(d, nullptr);
    const ControlTemplate* c = findControl(*d, k.id);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->kind, k.kind);
    EXPECT_STREQ(c->text, k.text);
    EXPECT_EQ(c->style, k.style);
  }
  // The track dialog's static labels.
  const DialogTemplate* track = findDialogTemplate(105);
  ASSERT_NE(track, nullptr);
  // Labels with NoId can't be fetched one by one, so their texts are collected in template order.
  // Adding an unnumbered control to dialog 105, or swapping the two labels, fails the comparison.
  std::vector<std::string> statics;
  for (const ControlTemplate& c : track->controls) {
    if (c.id == NoId) statics.push_back(c.text);
  }
  EXPECT_EQ(statics, (std::vector<std::string>{"Lon=", "Alt.="}));
}

// In the dialogs laid out here nothing overlaps and the buttons that close the dialog
// (and the OBD test button) sit below everything else.
TEST(DialogTemplates, LaidOutDialogsAreUsable) {
  // Other dialogs can have controls that share a place. In dialog 102, buttons 1025 and 1027 both
  // fill the rectangle at 0,81 of 89x29 and start hidden, so the overlap check would fail there.
  for (int number : {105, 107, 108}) {
    const DialogTemplate* d = findDialogTemplate(number);
    ASSERT_NE(d, nullptr) << number;
    const auto controls = d->controls;
    auto bottom = [](const ControlTemplate& c) {
      return c.y + (isCombo(c.kind) ? std::min(c.height, comboFieldHeight) : c.height);
    };
    for (std::size_t i = 0; i < controls.size(); ++i) {
      const ControlTemplate& a = controls[i];
      for (std::size_t j = i + 1; j < controls.size(); ++j) {
        const ControlTemplate& b = controls[j];
        // Two boxes are apart when, on either axis, one ends before or exactly where the other
        // begins: a box at x 0 with width 40 and one at x 40 pass, since 40 <= 40. Combos count
        // with their field height, so a dropped list may cover what lies below.
        const bool apart = a.x + a.width <= b.x || b.x + b.width <= a.x || bottom(a) <= b.y || bottom(b) <= a.y;
        EXPECT_TRUE(apart) << describe(*d, a) << " overlaps " << describe(*d, b);
      }
      EXPECT_GE(a.height, a.kind == ControlKind::Label ? 8 : 10) << describe(*d, a);
    }
    // These start values cover a missing side: with no closing button the limit is the dialog's
    // height, and with nothing else the lowest edge is 0.
    int lowestOther = 0, highestButton = d->height;
    for (const ControlTemplate& c : controls) {
      if (c.id == IdOk || c.id == IdCancel || c.id == obdSettings::IdTest) {
        highestButton = std::min(highestButton, c.y);
      } else {
        lowestOther = std::max(lowestOther, bottom(c));
      }
    }
    EXPECT_LE(lowestOther, highestButton) << "dialog " << number;
  }
}

TEST(DialogTemplates, LegendBoxesAreNumberedInARun) {
  const DialogTemplate* d = findDialogTemplate(109);
  ASSERT_NE(d, nullptr);
  for (int id = legend::IdFirstBox; id <= legend::IdLastBox; ++id) {
    const ControlTemplate* c = findControl(*d, id);
    ASSERT_NE(c, nullptr) << id;
    EXPECT_EQ(c->kind, ControlKind::CheckBox) << id;
  }
  // The two rows beyond the boxes are controls 1 and 2, which the list of translated controls
  // names for this dialog. A further row, even an unnumbered label, breaks the count.
  EXPECT_EQ(d->controls.size(), static_cast<std::size_t>(legend::BoxCount) + 2);
}

struct ControlCase {
  int dialog;
  ControlTemplate expected;
};

TEST(DialogTemplates, RowsMatchTheControlTables) {
  const ControlCase cases[] = {
      {101, {1020, ControlKind::ComboEdit, 21, 1, 29, 118, "", StyleNone}},
      {101, {1028, ControlKind::ComboEdit, 27, 15, 63, 86, "", StyleSorted}},
      {101, {1039, ControlKind::Radio, 69, 28, 40, 10, "Création", StyleGroup | StyleDisabled}},
      {101, {1041, ControlKind::Radio, 110, 28, 30, 10, "Ajout", StyleDisabled}},
      {101, {1033, ControlKind::CheckBox, 0, 38, 132, 11, "Ligne d'arrivée différente de départ", StyleNone}},
      {101, {1, ControlKind::DefaultButton, 71, 96, 34, 11, "OK", StyleNone}},
      {102, {1025, ControlKind::Button, 0, 81, 89, 29, "&Départ", StyleHidden | StyleDisabled}},
      {102, {1027, ControlKind::Button, 0, 81, 89, 29, "&Arrivée", StyleHidden | StyleDisabled}},
      {102, {2, ControlKind::DefaultButton, 94, 81, 43, 29, "&Fermer", StyleNone}},
      {102, {1046, ControlKind::Label, 72, 51, 65, 16, "-", StyleNone}},
      {102, {1021, ControlKind::ListView, 0, 15, 137, 53, "", StyleHidden}},
      {103, {1036, ControlKind::ComboEdit, 81, 3, 50, 88, "", StyleSorted}},
      {103, {1093, ControlKind::ComboList, 49, 82, 37, 75, "", StyleNone}},
      {103, {1032, ControlKind::Slider, 14, 96, 56, 13, "", StyleNone}},
      {103, {1109, ControlKind::PushCheckBox, 96, 95, 10, 12, "2", StyleNone}},
      {103, {1048, ControlKind::ListView, 1, 20, 136, 61, "", StyleHidden}},
      // The test list keeps its items in the given order: not sorted.
      {104, {1059, ControlKind::ComboList, 36, 13, 91, 22, "", StyleNone}},
      // Any text reaches From and Step, so that "7,5" is refused as a whole, visibly.
      {104, {1066, ControlKind::Edit, 31, 26, 21, 14, "60", StyleHidden}},
      {104, {1069, ControlKind::ListView, 0, 41, 137, 37, "", StyleHidden | StyleFullRow | StyleGridLines}},
      {104, {1024, ControlKind::Button, 0, 99, 65, 11, "Go !", StyleDisabled}},
      {104, {1048, ControlKind::GroupBox, 2, 27, 133, 51, "", StyleHidden}},
      {109, {1140, ControlKind::CheckBox, 4, 60, 118, 10, "Param", StyleNone}},
      {109, {1139, ControlKind::CheckBox, 128, 37, 118, 10, "Param", StyleNone}},
      {109, {2, ControlKind::Button, 218, 95, 28, 13, "Fermer", StyleNone}},
      {110, {1156, ControlKind::Label, 5, 18, 108, 8, "Vitesse en km/h à 1000 trs / min :", StyleNone}},
      {110, {1157, ControlKind::Label, 6, 30, 19, 8, "1ère :", StyleNone}},
      {110, {1153, ControlKind::Edit, 100, 61, 24, 14, "", StyleNone}},
      {110, {1, ControlKind::Button, 75, 95, 28, 13, "OK", StyleNone}},
  };
  for (const ControlCase& k : cases) {
    SCOPED_TRACE("dialog " + std::to_string(k.dialog) + " control " + std::to_string(k.expected.id));
    const DialogTemplate* d = findDialogTemplate(k.dialog);
    ASSERT_NE(d, nullptr);
    const ControlTemplate* c = findControl(*d, k.expected.id);
    ASSERT_NE(c, nullptr);
    // Fields are compared one at a time so that a failing row reports each wrong field. The text
    // needs EXPECT_STREQ because comparing two char pointers would compare addresses.
    EXPECT_EQ(c->kind, k.expected.kind);
    EXPECT_EQ(c->x, k.expected.x);
    EXPECT_EQ(c->y, k.expected.y);
    EXPECT_EQ(c->width, k.expected.width);
    EXPECT_EQ(c->height, k.expected.height);
    EXPECT_STREQ(c->text, k.expected.text);
    EXPECT_EQ(c->style, k.expected.style);
  }
}

TEST(DialogTemplates, CaptionsAndSizes) {
  struct Case {
    int dialog;
    const char* caption;
    int width, height;
  };
  // These sizes are also the limits that EveryControlLiesInsideItsDialog applies: box 1139 of
  // dialog 109 ends at 128 + 118 = 246, so making that dialog narrower than 246 would fail there.
  const Case cases[] = {
      {101, "Paramétrages", 140, 120},
      {102, "Kartivo !", 137, 110},
      {103, "Visualisation", 137, 110},
      {104, "Performances", 137, 110},
      {105, "Définition d'un circuit", 136, 116},
      {107, "Paramétrages OBD", 140, 107},
      {108, "Test OBD", 140, 107},
      {109, "Légende", 250, 110},  // wider than the handheld's: the longest names fit
      {110, "Rapport de vitesse", 137, 110},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.dialog);
    const DialogTemplate* d = findDialogTemplate(k.dialog);
    ASSERT_NE(d, nullptr);
    EXPECT_STREQ(d->caption, k.caption);
    EXPECT_EQ(d->width, k.width);
    EXPECT_EQ(d->height, k.height);
  }
}

// The controls (and captions) that each dialog turns into English when it opens.
struct Translated {
  int dialog;
  std::vector<int> controls;
  // True when the dialog's own number must also have an entry in the string table. False only
  // skips that check here; for 102, AbsentNumbersGiveNull requires that there is no entry.
  bool caption;
};

const std::vector<Translated> translated = {
    {101, {1050, 1051, 1052, 1039, 1041, 1033, 1, 2, 1042, 1044, 1102, 1062, 1067, 1082}, true},
    {102, {1043, 1037, 1015, 1025, 1023, 2, 1027, 1017, 1106, 1108, 1111, 1113}, false},
    {103, {1035, 2}, true},
    {104, {1043, 1037, 1015, 2, 1071, 1070, 1061}, false},
    {105, {1052, 1091, 1087, 1094, 1095, 1033, 1096, 1097, 1, 2}, true},
    {107, {1110, 1116, 1117, 1125, 1126, 1118, 1119, 1, 2}, true},
    {108, {1128, 1120, 1124, 1129, 2}, true},
    {109, {1, 2}, true},
    {110, {2, 1, 1155, 1156, 1157, 1158, 1159, 1160, 1161, 1162}, true},
};

TEST(StringTable, HoldsTheEnglishTextOfEveryTranslatedControl) {
  for (const Translated& t : translated) {
    const DialogTemplate* d = findDialogTemplate(t.dialog);
    ASSERT_NE(d, nullptr) << t.dialog;
    for (int id : t.controls) {
      SCOPED_TRACE("dialog " + std::to_string(t.dialog) + " control " + std::to_string(id));
      // The id must exist in the template as well, or its translation would reach no control. The
      // test goes on after a failure, so a missing text is reported too.
      EXPECT_NE(findControl(*d, id), nullptr);
      const char* english = englishControlText(t.dialog, id);
      ASSERT_NE(english, nullptr);
      EXPECT_GT(std::strlen(english), 0u);
      EXPECT_TRUE(isUtf8(english));
    }
    if (t.caption) {
      EXPECT_NE(englishString(t.dialog), nullptr) << "caption of " << t.dialog;
    }
  }
}

TEST(StringTable, EntriesReadAsGiven) {
  struct Case {
    int number;
    const char* text;
  };
  // Captions and controls share one set of numbers: 103 is a dialog's caption and 1035 a control,
  // and both read "View". The & that marks the shortcut letter is part of the stored text and is
  // compared literally.
  const Case cases[] = {
      {1, "OK"},
      {2, "&Close"},
      {101, "Settings"},
      {1033, "finishing line is not starting line"},
      {1082, "Sta/Fin"},
      {1102, "full screen display"},
      {1025, "S&tart"},
      {1017, "&View"},
      {1106, "Speed (km/h)"},
      {1064, "&Recommencer"},
      {1065, "&Retry"},
      {1100, "Visualisation"},
      {1101, "View"},
      {103, "View"},
      {1035, "View"},
      {1061, "Record :"},
      {105, "Track definition"},
      {107, "OBD Settings"},
      {108, "OBD Test"},
      {109, "Legend"},
      {110, "Gearbox"},
      {1110, "Use OBD interface (ELM327)"},
      {1118, "Record following parameters :"},
      {1156, "Speed (km/h) at 1000 RPM"},
      {1157, "1st :"},
  };
  for (const Case& k : cases) EXPECT_STREQ(englishString(k.number), k.text) << k.number;
}

TEST(StringTable, AbsentNumbersGiveNull) {
  // 102's caption stays "Kartivo !", 1127 "&OBD" is the same in both languages, 1046 is a figure.
  for (int n : {-1, 0, 3, 102, 1046, 1127, 32771, 99999}) EXPECT_EQ(englishString(n), nullptr) << n;
}

TEST(StringTable, ControlTextFollowsTheNumberUnlessTheDialogSaysOtherwise) {
  // Number 1 reads "OK" in the table, but dialog 105 has its own text for it, "Save"; number 2 has
  // no such exception there and gives the table's "&Close". The result can be null, as for 1045 in
  // dialog 102, so it needs a test before use.
  EXPECT_STREQ(englishControlText(101, 1), "OK");
  EXPECT_STREQ(englishControlText(105, 1), "Save");
  EXPECT_STREQ(englishControlText(105, 2), "&Close");
  EXPECT_STREQ(englishControlText(102, 1043), "Save");
  EXPECT_EQ(englishControlText(102, 1045), nullptr);
}

TEST(PerformanceTests, ListsTheFiveTestsInOrder) {
  const std::vector<std::string> expected = {"0-100 km/h", "0-200 km/h", "400 m", "1000 m", "60-90-120... km/h"};
  const auto items = performanceTestItems();
  // Comparing whole vectors checks the number and order of the items as well as their texts.
  EXPECT_EQ(std::vector<std::string>(items.begin(), items.end()), expected);
}

// Walks a menu depth first: (id, text or "" for a separator).
void flatten(std::span<const MenuItem> items, std::vector<std::pair<int, std::string>>& out) {
  for (const MenuItem& item : items) {
    // A separator has null text, and a std::string can't be built from null, so it becomes an
    // empty one.
    out.emplace_back(item.id, item.text ? item.text : "");
    if (!item.children.empty()) {
      // The brackets put the nesting into the flat list, so two menus with the same commands at
      // different depths don't compare equal: an item A holding B gives A, (, B, ). The id -1
      // keeps these marks apart from separators, which have 0.
      out.emplace_back(-1, "(");
      flatten(item.children, out);
      out.emplace_back(-1, ")");
    }
  }
}

TEST(ViewMenus, FrenchAndEnglishCarryTheSameCommandsInTheSamePlaces) {
  const MenuTemplate* french = findMenuTemplate(106);
  const MenuTemplate* english = findMenuTemplate(1099);
  ASSERT_NE(french, nullptr);
  ASSERT_NE(english, nullptr);
  EXPECT_EQ(french->resource, 106);
  EXPECT_EQ(english->resource, 1099);
  std::vector<std::pair<int, std::string>> fr, en;
  flatten(french->items, fr);
  flatten(english->items, en);
  // A difference must end the test here, since the loop indexes both lists with one counter.
  ASSERT_EQ(fr.size(), en.size());
  for (std::size_t i = 0; i < fr.size(); ++i) {
    EXPECT_EQ(fr[i].first, en[i].first) << "item " << i;
    // The texts differ by language, so only whether they are empty is compared, which makes the
    // separators line up. The wording is checked in ActionPopUpListsTheViewCommands.
    EXPECT_EQ(fr[i].second.empty(), en[i].second.empty()) << "separator at item " << i;
  }
  for (int n : {0, 103, 107, 32771}) EXPECT_EQ(findMenuTemplate(n), nullptr) << n;
}

TEST(ViewMenus, ActionPopUpListsTheViewCommands) {
  using Items = std::vector<std::pair<int, std::string>>;
  // Entries stand in display order, not number order: 32779 comes before 32777. There are no
  // bracket entries, so a submenu added inside the pop-up would fail the comparison.
  const Items frenchExpected = {
      {32771, "Circuit"}, {32772, "Tableau"},           {32773, "Vitesse/Temps"}, {32774, "Vitesse/Distance"}, {0, ""},
      {32775, "Légende"}, {32776, "Rapport de vitesse"}, {32779, "Exporter"}, {0, ""},
      {32790, "Circuit coloré par la vitesse"}, {32791, "Circuit coloré par le temps gagné"}, {0, ""},
      {32777, "Intermédiaire au curseur"}, {32778, "Effacer les intermédiaires"}};
  const Items englishExpected = {
      {32771, "Track"}, {32772, "Time table"}, {32773, "Speed/Time"}, {32774, "Speed/Distance"},
      {0, ""},          {32775, "Legend"},     {32776, "Gearbox"},    {32779, "Export"}, {0, ""},
      {32790, "Track coloured by speed"},      {32791, "Track coloured by time gained"},
      {0, ""},          {32777, "Split at the cursor"},          {32778, "Remove the splits"}};
  for (auto [number, expected] : {std::pair{106, frenchExpected}, std::pair{1099, englishExpected}}) {
    SCOPED_TRACE(number);
    const MenuTemplate* menu = findMenuTemplate(number);
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->items.size(), 1u);
    const MenuItem& popup = menu->items[0];
    EXPECT_EQ(popup.id, 0);
    EXPECT_STREQ(popup.text, "Action");
    Items got;
    // Only the children are flattened, so the pop-up's own row stays out of the list. It has id 0
    // like a separator and differs from one by having a text.
    flatten(popup.children, got);
    EXPECT_EQ(got, expected);
  }
}

}  // namespace
