#pragma once
// The system's resources as constant data: the dialog templates (French texts), the
// string table (English texts by control or dialog number, plus a few numbered texts)
// and the two view menus. Everything lives in static storage for the whole program.
//
// Initial states that are not styles are left to the dialogs: check marks, combo
// selections and list contents are set by the dialog's initialisation.

#include <span>

#include "platform/dialog/dialog_template.h"
#include "resources/resource_ids.h"

namespace resources {

// The template of dialog `resource` (101 ... 110), nullptr when there is none.
const platform::DialogTemplate* findDialogTemplate(int resource);

// Every dialog template, in the order of their numbers.
std::span<const platform::DialogTemplate> allDialogTemplates();

// The string-table entry `number` (UTF-8), nullptr when absent.
const char* englishString(int number);

// The English text of `control` in dialog `dialog`: the string-table entry with the
// control's number, except where one dialog's control reads otherwise (the track
// dialog's OK button is "Save", while string 1 is "OK"). nullptr when it has none.
const char* englishControlText(int dialog, int control);

// Menu 106 (French) or 1099 (English), nullptr for any other number.
const platform::MenuTemplate* findMenuTemplate(int resource);

// Items of the performance screen's test list (control 1059), in list order, the same in
// both languages; the index is the test kind.
std::span<const char* const> performanceTestItems();

}  // namespace resources
