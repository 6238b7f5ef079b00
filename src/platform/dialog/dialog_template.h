#pragma once
// Dialog resources as data: a template per dialog (controls with their ids, kinds,
// rectangles in dialog units, French texts and styles), the string table of English
// texts by number, and the popup menus.

#include <cstdint>
#include <span>

namespace platform {

enum class ControlKind {
  Label,          // static text
  Button,         // push button
  DefaultButton,  // push button that Enter presses
  CheckBox,
  PushCheckBox,  // check box drawn as a push button
  Radio,
  Edit,
  ComboEdit,  // drop-down with an editable field
  ComboList,  // drop-down list, no edit
  ListView,   // report view
  Slider,
  GroupBox,
};

// Style flags, or-ed together.
enum ControlStyle : std::uint32_t {
  StyleNone = 0,
  StyleDisabled = 1u << 0,
  StyleHidden = 1u << 1,
  StyleSorted = 1u << 2,     // combo items kept sorted
  StyleMultiline = 1u << 3,  // edit
  StyleNumber = 1u << 4,     // edit accepting digits only
  StyleReadOnly = 1u << 5,   // edit
  StyleGroup = 1u << 6,      // first radio button of a group
  StyleCenter = 1u << 7,     // text centred (labels, edits)
  StyleRight = 1u << 8,      // text right-aligned
  StyleBorder = 1u << 9,
  StyleCheckBoxes = 1u << 10,  // list view items with check boxes
  StyleFullRow = 1u << 11,     // list view full-row selection
  StyleGridLines = 1u << 12,   // list view grid lines
  StyleNoHeader = 1u << 13,    // list view without column header
  StyleVertical = 1u << 14,    // slider
  StyleVScroll = 1u << 15,     // edit or list with a vertical scroll bar
  StyleNotify = 1u << 16,      // static text reporting clicks
};

constexpr int NoId = -1;  // a control nobody addresses (IDC_STATIC)

struct ControlTemplate {
  int id;
  ControlKind kind;
  int x, y, width, height;  // dialog units
  const char* text;         // French text, UTF-8 ("" for none)
  std::uint32_t style;
};

struct DialogTemplate {
  int resource;          // 101, 102, ...
  const char* caption;   // French caption, UTF-8
  int width, height;     // dialog units
  const char* fontFace;  // "MS Sans Serif"
  int fontPoints;        // 8
  std::span<const ControlTemplate> controls;
};

struct MenuItem {
  int id;                              // command id; 0 for a separator or a pop-up
  const char* text;                    // UTF-8; nullptr for a separator
  std::span<const MenuItem> children;  // non-empty for a pop-up
};

struct MenuTemplate {
  int resource;  // 106, 1099
  std::span<const MenuItem> items;
};

}  // namespace platform
