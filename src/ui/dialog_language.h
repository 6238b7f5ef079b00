#pragma once
// What every dialog of the system shares, large screen or not: the language rule and the
// soft keyboard of its host. A library of its own, below every dialog.

#include <initializer_list>
#include <span>

#include "platform/dialog/dialog.h"

// The soft keyboard of the dialog's host: shown when present and hidden, hidden when
// present and visible.
void showSoftKeyboard(platform::Dialog& dialog);
void hideSoftKeyboard(platform::Dialog& dialog);

constexpr unsigned long FrenchLcid = 1036;

// The language rule: unless `lcid` is 1036, the texts of `controls` (and the caption
// when `changeCaption`) become the string-table entries with the control's (or the
// dialog's) number; a control without an English text keeps its text. Returns
// `frenchUi`: true when the texts stay French.
bool applyLanguage(platform::Dialog& dialog, std::span<const int> controls, bool changeCaption, unsigned long lcid);
bool applyLanguage(platform::Dialog& dialog, std::initializer_list<int> controls, bool changeCaption,
                   unsigned long lcid);
