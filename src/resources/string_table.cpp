// The string table: English texts by the number of the control or dialog that shows
// them, and a few numbered texts of their own (1064, 1065, 1100, 1101). A control
// number is the same control's English text in every dialog that has it.

#include <algorithm>
#include <iterator>

#include "resources/resources.h"

namespace resources {
namespace {

// The text points to a string literal, so entries own nothing and the pointers handed out last as
// long as the program.
struct StringEntry {
  int number;
  const char* text;
};

// Sorted by number.
constexpr StringEntry stringTable[] = {
    {1, "OK"},
    {2, "&Close"},
    {101, "Settings"},
    {103, "View"},
    {105, "Track definition"},
    {107, "OBD Settings"},
    {108, "OBD Test"},
    {109, "Legend"},
    {110, "Gearbox"},
    {1015, "Set."},
    {1017, "&View"},
    {1023, "&Stop !"},
    {1024, "Go !"},
    {1025, "S&tart"},
    {1027, "&Finish"},
    {1033, "finishing line is not starting line"},
    {1035, "View"},
    {1037, "Load"},
    {1038, "<"},
    {1039, "New"},
    {1040, ">"},
    {1041, "Merge"},
    {1042, "Record tracks"},
    {1043, "Save"},
    {1044, "Reset all"},
    {1050, "Port :"},
    {1051, "Baud :"},
    {1052, "File :"},
    {1061, "Record :"},
    {1062, "Performances mode"},
    {1064, "&Recommencer"},
    {1065, "&Retry"},
    {1067, "Check signal"},
    {1070, "From :"},
    {1071, "Step :"},
    {1081, "km/h"},
    {1082, "Sta/Fin"},
    {1087, "Starting line :"},
    {1091, "Auto.keyb."},
    {1094, "Lat= "},
    {1095, "Lat= "},
    {1096, "Lat= "},
    {1097, "Lat= "},
    {1100, "Visualisation"},
    {1101, "View"},
    {1102, "full screen display"},
    {1105, "#"},
    {1106, "Speed (km/h)"},
    {1107, "1"},
    {1108, "Last lap"},
    {1109, "2"},
    {1110, "Use OBD interface (ELM327)"},
    {1111, "Best lap"},
    {1113, "Timing"},
    {1116, "Port :"},
    {1117, "Baud :"},
    {1118, "Record following parameters :"},
    {1119, "&Test"},
    {1120, "Send !"},
    {1124, "Monitoring Mode"},
    {1125, "Timeout :"},
    {1126, "ms"},
    {1128, "Command :"},
    {1129, "Response :"},
    {1155, "Car :"},
    {1156, "Speed (km/h) at 1000 RPM"},
    {1157, "1st :"},
    {1158, "2nd :"},
    {1159, "3rd :"},
    {1160, "4th :"},
    {1161, "5th :"},
    {1162, "6th :"},
    {1170, "Rollout 0.3 m"},
    {1171, "+Split"},
    {1172, "0 splits"},
    {1180, "Hundredths"},
    {1190, "Day mode"},
    {1191, "u-blox 10 Hz"},
};

// Runs at compile time over neighbouring pairs; equality counts as a failure, because a search by
// number could return only the first of two equal entries.
constexpr bool sortedByNumber() {
  for (std::size_t i = 1; i < std::size(stringTable); ++i) {
    if (stringTable[i - 1].number >= stringTable[i].number) return false;
  }
  return true;
}
// englishString() does a binary search, which would silently miss entries in an unsorted table, so
// a misplaced line stops the build instead.
static_assert(sortedByNumber(), "string table entries must be sorted and unique");

// Controls whose English text is not the entry with their number.
constexpr struct {
  // Both numbers must match, so an override in one dialog leaves the same control number in other
  // dialogs alone.
  int dialog;
  int control;
  const char* text;
} controlOverrides[] = {
    {DialogTrack, IdOk, "Save"},
};

}  // namespace

// Overrides go first because the table usually has an entry for the same number and would hide
// them. Dialog 105 with control 1 gives "Save"; dialog 101 with control 1 matches no override and
// falls through to "OK".
const char* englishControlText(int dialog, int control) {
  for (const auto& o : controlOverrides) {
    if (o.dialog == dialog && o.control == control) return o.text;
  }
  return englishString(control);
}

// lower_bound stops at the first entry not below the number, which need not be a match: 102 lands
// on 103, so the result is nullptr. A number above the last entry, such as 1200, gives end, which
// has to be tested before it is dereferenced.
const char* englishString(int number) {
  const auto* end = std::end(stringTable);
  const auto* it =
      std::lower_bound(std::begin(stringTable), end, number, [](const StringEntry& e, int n) { return e.number < n; });
  return it != end && it->number == number ? it->text : nullptr;
}

}  // namespace resources
