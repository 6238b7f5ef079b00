// The dialog's control state: what the operations do to it, and how controls react to
// the user (through the headless host).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/dialog/dialog.h"
#include "platform/testing/headless_host.h"
#include "test_templates.h"

using namespace platform;

namespace {

// Records every notification it receives.
class FormDialog : public Dialog {
 public:
  FormDialog() : Dialog(&testdialogs::form) {}
  struct Event {
    int id;
    Notification code;
    // Lets EXPECT_EQ compare whole event lists, which checks the order and the absence of extra
    // events at once.
    bool operator==(const Event&) const = default;
  };
  std::vector<Event> events;
  // Holds each character offered to the dialog, including those it then swallows.
  std::vector<int> chars;
  bool swallowDigits = false;
  // The event is recorded before the base class handles it, and still passed on, so recording does
  // not replace the normal handling.
  void onCommand(int id, Notification code) override {
    events.push_back({id, code});
    Dialog::onCommand(id, code);
  }
  // Returning true means the character is used up and does not reach the focused edit.
  bool onChar(int c) override {
    chars.push_back(c);
    return swallowDigits && c >= '0' && c <= '9';
  }
  std::vector<std::pair<ScrollCode, int>> scrolls;
  // Keeps the code and the position but not the id, as the tests scroll a single slider.
  void onHScroll(int, ScrollCode code, int position) override { scrolls.emplace_back(code, position); }
};

// Each test gets a freshly opened dialog. The host is declared first and is therefore destroyed
// last, after the dialog that was opened in it. If opening fails, the ASSERT in SetUp keeps the
// test body from running.
class DialogModel : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(host.open(dialog)); }
  HeadlessHost host;
  FormDialog dialog;
};

TEST_F(DialogModel, ControlsStartAsTheTemplateSays) {
  EXPECT_EQ(dialog.caption(), "Formulaire");
  EXPECT_EQ(dialog.text(10), "Nom :");
  EXPECT_FALSE(dialog.isVisible(19));
  EXPECT_TRUE(dialog.isVisible(11));
  EXPECT_FALSE(dialog.isEnabled(21));
  EXPECT_TRUE(dialog.isEnabled(13));
  EXPECT_EQ(dialog.controlCount(), 17);  // controls without an id are children too
  EXPECT_EQ(dialog.controlAt(13).text, "b");
  // Dialog units to pixels: 6 pixels per 4 horizontal units, 13 per 8 vertical units.
  EXPECT_EQ(dialog.controlRect(11), (Rect{60, 0, 150, 19}));
  // Fractions of a pixel are dropped: 166 vertical units are 166 * 13 / 8 = 269.75, which gives
  // 269.
  EXPECT_EQ(dialog.clientRect(), (Rect{0, 0, 180, 269}));
  // Unknown ids read as empty and take no operation.
  dialog.setText(999, "x");
  EXPECT_EQ(dialog.text(999), "");
  EXPECT_EQ(dialog.comboCount(999), 0);
}

TEST_F(DialogModel, SortedComboKeepsOrderAndSelectionFollowsItsItem) {
  // Added out of order on purpose. Sorting ignores case; by byte value "Circuit" would come first
  // and not between "beta" and "test".
  for (const char* name : {"test", "Circuit", "beta", "alpha"}) dialog.comboAdd(17, name);
  std::vector<std::string> items;
  for (int i = 0; i < dialog.comboCount(17); ++i) items.push_back(dialog.comboItemText(17, i));
  EXPECT_EQ(items, (std::vector<std::string>{"alpha", "beta", "Circuit", "test"}));

  dialog.comboSetSelection(17, 2);
  dialog.comboSetData(17, 2, 77);
  EXPECT_EQ(dialog.text(17), "Circuit");
  // "aa" sorts before "alpha", so "Circuit" moves from index 2 to 3. The selection and the data 77
  // have to move with it.
  dialog.comboAdd(17, "aa");  // inserted before the selection
  EXPECT_EQ(dialog.comboSelection(17), 3);
  EXPECT_EQ(dialog.comboData(17, 3), 77);
  // Deleting an earlier item moves the selection back from 3 to 2; deleting the selected item
  // itself then leaves none, which reads as -1.
  dialog.comboDelete(17, 0);
  EXPECT_EQ(dialog.comboSelection(17), 2);
  dialog.comboDelete(17, 2);
  EXPECT_EQ(dialog.comboSelection(17), -1);

  // An unsorted combo appends.
  dialog.comboAdd(18, "9600");
  dialog.comboAdd(18, "4800");
  EXPECT_EQ(dialog.comboItemText(18, 1), "4800");

  // All the items at once replace the old ones, in the order given, none selected.
  dialog.comboSetSelection(18, 1);
  dialog.comboSetItems(18, {"1 - 1'02''3", "2 - 59''8", "3 - 1'00''1"});
  ASSERT_EQ(dialog.comboCount(18), 3);
  EXPECT_EQ(dialog.comboItemText(18, 0), "1 - 1'02''3");
  EXPECT_EQ(dialog.comboItemText(18, 2), "3 - 1'00''1");
  EXPECT_EQ(dialog.comboSelection(18), -1);
  // An empty list is a valid argument and simply clears the combo.
  dialog.comboSetItems(18, {});
  EXPECT_EQ(dialog.comboCount(18), 0);
}

TEST_F(DialogModel, ComboTextSelectsByPrefixOrFillsTheEditField) {
  // Combo 17 sorts and combo 18 appends. These names are already in sorted order, so in both
  // combos the indexes below follow the order given here.
  for (const char* name : {"circuit", "Circuit2", "test"}) dialog.comboAdd(17, name);
  for (const char* rate : {"4800", "9600", "19200"}) dialog.comboAdd(18, rate);
  struct Case {
    int id;
    const char* text;
    int selection;
    const char* shown;
  } cases[] = {
      {17, "CIRC", 0, "circuit"},                                       // case-insensitive prefix, first match
      {17, "circuit2", 1, "Circuit2"}, {17, "nouveau", -1, "nouveau"},  // editable: no match keeps the typed text
      {18, "96", 1, "9600"},           {18, "1", 2, "19200"},
      {18, "115200", -1, ""},  // drop-down list: nothing selected
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Clears what the previous row selected, so the result can only come from the call being
    // tested.
    dialog.comboSetSelection(c.id, -1);
    EXPECT_EQ(dialog.comboSelectText(c.id, c.text), c.selection);
    EXPECT_EQ(dialog.comboSelection(c.id), c.selection);
    // On a match the combo shows the item as it is stored, not as it was asked for: "CIRC" shows
    // "circuit".
    EXPECT_EQ(dialog.text(c.id), c.shown);
  }
  // The search starts after `start` and wraps.
  EXPECT_EQ(dialog.comboFindPrefix(17, "c", 0), 1);
  // Starting after index 1, only "test" is left and does not match, so the search goes round to
  // index 0.
  EXPECT_EQ(dialog.comboFindPrefix(17, "c", 1), 0);
  EXPECT_EQ(dialog.comboFindPrefix(17, "x"), -1);
}

TEST_F(DialogModel, DroppedWidthDefaultsToTheControlAndCanBeDoubled) {
  const int width = dialog.controlRect(17).width();
  EXPECT_EQ(dialog.comboDroppedWidth(17), width);
  // Until a width is set, the call returns the control's own width, so this doubles the default.
  dialog.comboSetDroppedWidth(17, 2 * dialog.comboDroppedWidth(17));
  EXPECT_EQ(dialog.comboDroppedWidth(17), 2 * width);
}

TEST_F(DialogModel, ListViewRowsColumnsDataAndChecks) {
  // The styles are added to those of the template, as the two checks below show: the grid lines
  // are on and the control is still hidden.
  dialog.listSetStyles(19, StyleFullRow | StyleGridLines | StyleCheckBoxes);
  EXPECT_TRUE(dialog.control(19)->style & StyleGridLines);
  EXPECT_TRUE(dialog.control(19)->style & StyleHidden);  // template styles stay
  dialog.listInsertColumn(19, 0, "Tour", 20, Align::Right);
  dialog.listInsertColumn(19, 1, "Temps", 50, Align::Right);
  // Inserted at the front, which moves "Tour" to column 1 and "Temps" to column 2. The column
  // numbers below count from this new order.
  dialog.listInsertColumn(19, 0, "N", 10);
  EXPECT_EQ(dialog.listColumnCount(19), 3);
  EXPECT_EQ(dialog.listColumn(19, 1).title, "Tour");
  EXPECT_EQ(dialog.listColumn(19, 1).align, Align::Right);

  // The three insertions leave the rows as a, b, c: "a" pushes "b" to row 1, and the index 99 is
  // cut to the end, row 2.
  dialog.listInsertItem(19, 0, "b");
  dialog.listInsertItem(19, 0, "a");   // at the front
  dialog.listInsertItem(19, 99, "c");  // past the end: appended
  // The row comes before the column: this fills "Temps" in row "b". Column 1 of that row has no
  // text and reads as empty below.
  dialog.listSetItemText(19, 1, 2, "1'15''3");
  dialog.listSetItemData(19, 2, 0x0D);
  dialog.listSetCheck(19, 2, true);
  EXPECT_EQ(dialog.listCount(19), 3);
  EXPECT_EQ(dialog.listItemText(19, 0, 0), "a");
  EXPECT_EQ(dialog.listItemText(19, 1, 0), "b");
  EXPECT_EQ(dialog.listItemText(19, 1, 2), "1'15''3");
  EXPECT_EQ(dialog.listItemText(19, 1, 1), "");
  EXPECT_EQ(dialog.listItemData(19, 2), 0x0D);
  EXPECT_TRUE(dialog.listCheck(19, 2));
  EXPECT_FALSE(dialog.listCheck(19, 0));

  dialog.listSetSelection(19, 2);
  // The selection stays with row "c", whose index drops from 2 to 1.
  dialog.listDeleteItem(19, 0);
  EXPECT_EQ(dialog.listSelection(19), 1);
  EXPECT_EQ(dialog.listItemText(19, 1, 0), "c");
  // Removes the rows and the selection but leaves the three columns in place.
  dialog.listDeleteAll(19);
  EXPECT_EQ(dialog.listCount(19), 0);
  EXPECT_EQ(dialog.listSelection(19), -1);
  EXPECT_EQ(dialog.listColumnCount(19), 3);
}

TEST_F(DialogModel, ClicksToggleCheckBoxesAndRadioGroups) {
  host.click(dialog, 13);
  EXPECT_EQ(dialog.check(13), 1);
  host.click(dialog, 13);
  EXPECT_EQ(dialog.check(13), 0);

  // The group is given by its first and last id, and the result is the offset from the first: 15 -
  // 14 = 1.
  host.click(dialog, 15);
  EXPECT_EQ(dialog.checkedRadio(14, 16), 1);
  host.click(dialog, 16);
  EXPECT_EQ(dialog.check(15), 0);
  EXPECT_EQ(dialog.checkedRadio(14, 16), 2);
  dialog.checkRadio(14, 16, 14);
  EXPECT_EQ(dialog.checkedRadio(14, 16), 0);

  // Disabled, hidden and unknown controls take no click.
  dialog.events.clear();
  host.click(dialog, 21);
  dialog.show(13, false);
  host.click(dialog, 13);
  // The box was already off, so a click that got through to the hidden control would have turned
  // it on.
  EXPECT_EQ(dialog.check(13), 0);
  EXPECT_TRUE(dialog.events.empty());
  // The same click now counts, which shows that the disabled state was what held it back.
  dialog.enable(21, true);
  host.click(dialog, 21);
  EXPECT_EQ(dialog.events, (std::vector<FormDialog::Event>{{21, Notification::Clicked}}));
}

TEST_F(DialogModel, FocusMovesWithNotificationsForEntryFields) {
  // Adds no event: edit 11 already has the focus from the opening of the dialog, and the first
  // event expected below dates from then.
  host.focus(dialog, 11);
  host.focus(dialog, 17);
  host.click(dialog, 13);  // a click takes the focus too
  using E = FormDialog::Event;
  // The field losing the focus reports it before the next one reports its gain. The check box
  // takes the focus too but reports only the click.
  EXPECT_EQ(dialog.events, (std::vector<E>{{11, Notification::FocusGained},
                                           {11, Notification::FocusLost},
                                           {17, Notification::FocusGained},
                                           {17, Notification::FocusLost},
                                           {13, Notification::Clicked}}));
  EXPECT_EQ(dialog.focus(), 13);
}

TEST(DialogFocus, TheFirstControlTakingTheKeyboardHasItWhenTheDialogOpens) {
  // Lets a case choose both what the initialisation does with the focus and what it returns.
  struct Opening : FormDialog {
    int placeFocus = NoId;
    bool defaultFocus = true;
    // Returning true asks for the default focus, but a focus already placed here is kept, as the
    // second case shows. Returning false without placing any leaves the dialog with no focus.
    bool onInitDialog() override {
      if (placeFocus != NoId) setFocus(placeFocus);
      return defaultFocus;
    }
  };
  struct Case {
    const char* label;
    int placeFocus;
    bool defaultFocus;
    int focus;
  } cases[] = {
      {"default: the first edit (labels skipped)", NoId, true, 11},
      {"placed by the initialisation", 17, true, 17},
      {"initialisation returns false", NoId, false, NoId},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    HeadlessHost host;
    Opening d;
    d.placeFocus = c.placeFocus;
    d.defaultFocus = c.defaultFocus;
    ASSERT_TRUE(host.open(d));
    EXPECT_EQ(d.focus(), c.focus);
    if (c.focus != NoId) {
      // The focused edit reported it, so a soft keyboard can follow.
      ASSERT_FALSE(d.events.empty());
      // Being the first event, it also shows that no other entry field held the focus for a moment
      // before this one.
      EXPECT_EQ(d.events.front(), (FormDialog::Event{c.focus, Notification::FocusGained}));
    }
  }
}

TEST_F(DialogModel, TypingGoesToTheDialogFirstThenToTheFocusedEdit) {
  host.focus(dialog, 11);
  // "é" is two bytes in the edit's UTF-8 text, but it reaches onChar as the single character 0xE9.
  host.typeText(dialog, "abé");
  EXPECT_EQ(dialog.text(11), "abé");
  // The first backspace removes "é" and the second removes "b", so typing 'c' after the remaining
  // "a" gives "ac".
  host.typeChar(dialog, '\b');  // erases the whole two-byte character
  host.typeChar(dialog, '\b');
  host.typeChar(dialog, 'c');
  EXPECT_EQ(dialog.text(11), "ac");
  EXPECT_EQ(dialog.chars, (std::vector<int>{'a', 'b', 0xE9, '\b', '\b', 'c'}));

  // A swallowed character never reaches the edit.
  dialog.swallowDigits = true;
  host.typeChar(dialog, '7');
  EXPECT_EQ(dialog.text(11), "ac");
  dialog.swallowDigits = false;

  // Number edits refuse anything but digits, with a beep.
  host.focus(dialog, 12);
  // The refused 'x' does not stop the typing: '4' and '2' both arrive, and there is one beep for
  // the one bad character.
  host.typeText(dialog, "4x2");
  EXPECT_EQ(dialog.text(12), "42");
  EXPECT_EQ(host.beeps().size(), 1u);

  host.focus(dialog, 22);
  // In a multi-line edit Return starts a new line, stored as "\r\n", and the dialog stays open.
  host.typeText(dialog, "l1\rl2");
  EXPECT_EQ(dialog.text(22), "l1\r\nl2");
  EXPECT_TRUE(dialog.isOpen());

  // Return outside a multi-line edit presses the default button.
  host.focus(dialog, 11);
  host.typeChar(dialog, '\r');
  EXPECT_FALSE(dialog.isOpen());
  EXPECT_EQ(dialog.endCode(), IdOk);
}

TEST_F(DialogModel, EscapeCancels) {
  // 27 is the Escape character. The focus is on edit 11 at this point, so Escape closes the dialog
  // even from an entry field.
  host.typeChar(dialog, 27);
  EXPECT_FALSE(dialog.isOpen());
  EXPECT_EQ(dialog.endCode(), IdCancel);
}

TEST_F(DialogModel, SliderMovesByScrollCode) {
  dialog.sliderSetRange(20, 0, 50);
  EXPECT_EQ(dialog.sliderPos(20), 0);
  // The rows share one slider, so each starts where the last one ended. A line is 1 and a page is
  // 10: 0, 1, 11, 10, then the thumb sets 30 and 77, the latter cut to the maximum 50, and a page
  // left gives 40. The position counts only for the thumb codes; EndScroll ignores its 5 and
  // leaves 50.
  struct Case {
    ScrollCode code;
    int position;
    int expected;
  } cases[] = {
      {ScrollCode::LineRight, 0, 1},    {ScrollCode::PageRight, 0, 11},      {ScrollCode::LineLeft, 0, 10},
      {ScrollCode::ThumbTrack, 30, 30}, {ScrollCode::ThumbPosition, 77, 50}, {ScrollCode::PageLeft, 0, 40},
      {ScrollCode::Left, 0, 0},         {ScrollCode::LineLeft, 0, 0},        {ScrollCode::Right, 0, 50},
      {ScrollCode::EndScroll, 5, 50},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.code));
    dialog.scrolls.clear();
    host.scroll(dialog, 20, c.code, c.position);
    EXPECT_EQ(dialog.sliderPos(20), c.expected);
    ASSERT_EQ(dialog.scrolls.size(), 1u);
    // The dialog is told where the slider ended up, not what was asked for: the thumb at 77 is
    // reported as 50.
    EXPECT_EQ(dialog.scrolls[0], std::make_pair(c.code, c.expected));
  }
  // A smaller range pulls the position in.
  dialog.sliderSetRange(20, 0, 10);
  EXPECT_EQ(dialog.sliderPos(20), 10);
  // A position below the range is cut to its minimum, here 0.
  dialog.sliderSetPos(20, -4);
  EXPECT_EQ(dialog.sliderPos(20), 0);
}

TEST_F(DialogModel, ReadingNumbersAcceptsCNumbersAndReportsBadText) {
  // Spaces around the number, a sign and an exponent are accepted, but the whole text has to be a
  // number: "12abc" fails and does not read as 12, and a decimal comma is refused.
  struct Case {
    const char* text;
    bool ok;
    double value;
  } cases[] = {
      {"48.123456", true, 48.123456},
      {" -2.5 ", true, -2.5},
      {"+7", true, 7},
      {"1e3", true, 1000},
      {"48,5", false, 0},
      {"", false, 0},
      {"12abc", false, 0},
      {"-", false, 0},
  };
  // Bad text raises message boxes that no script here answers, so the host is told beforehand how
  // to treat them.
  host.setUnanswered(HeadlessHost::Unanswered::Default);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    dialog.setText(11, c.text);
    const std::size_t boxes = host.messageBoxes().size();
    // No row gives -99, so finding it after a failed read proves that the caller's variable was
    // left alone.
    double value = -99;
    EXPECT_EQ(dialog.readDouble(11, value), c.ok);
    if (c.ok) {
      EXPECT_DOUBLE_EQ(value, c.value);
      EXPECT_EQ(host.messageBoxes().size(), boxes);
    } else {
      EXPECT_EQ(value, -99);
      ASSERT_EQ(host.messageBoxes().size(), boxes + 1);
      EXPECT_EQ(host.messageBoxes().back().text, "Please enter a number.");
      EXPECT_EQ(dialog.focus(), 11);
    }
  }
  long n = 0;
  dialog.setText(12, "9600");
  EXPECT_TRUE(dialog.readInt(12, n));
  EXPECT_EQ(n, 9600);
  // A fraction is refused as a whole number and not cut down to 96.
  dialog.setText(12, "96.5");
  EXPECT_FALSE(dialog.readInt(12, n));
  dialog.setInt(12, -15);
  EXPECT_EQ(dialog.text(12), "-15");
}

TEST(DialogState, StateIsRebuiltFromTheTemplateAtEachRun) {
  HeadlessHost host;
  FormDialog dialog;
  // Registered once, the script runs in both doModal calls. Its checks come before its changes, so
  // text or items left over from the first run would make the second one fail.
  host.onEveryModal(900, [&](Dialog& d) {
    EXPECT_EQ(d.text(11), "");
    EXPECT_EQ(d.comboCount(17), 0);
    d.setText(11, "typed");
    d.comboAdd(17, "x");
    // Ends the modal loop; the code given here is what doModal returns.
    d.endDialog(IdOk);
  });
  EXPECT_EQ(dialog.doModal(), IdOk);
  // What the dialog held at its end stays readable after the run...
  EXPECT_EQ(dialog.text(11), "typed");
  EXPECT_EQ(dialog.doModal(), IdOk);  // ...and the next run starts afresh (checked in the script)
}

}  // namespace
