/*
 * Switches the host's soft keyboard and swaps a dialog's French texts for English ones from the
 * resources, looked up by dialog and control number.
 */
#include "ui/dialog_language.h"

#include "platform/user_locale.h"
#include "resources/resources.h"

void showSoftKeyboard(platform::Dialog& dialog) {
  // Acts only on a change of state, so repeated calls are harmless.
  if (dialog.inputPanelPresent() && !dialog.inputPanelVisible()) dialog.setInputPanelVisible(true);
}

void hideSoftKeyboard(platform::Dialog& dialog) {
  if (dialog.inputPanelPresent() && dialog.inputPanelVisible()) dialog.setInputPanelVisible(false);
}

bool applyLanguage(platform::Dialog& dialog, std::span<const int> controls, bool changeCaption, unsigned long lcid) {
  if (lcid == FrenchLcid) return true;
  for (int id : controls) {
    // A null lookup leaves the control's present text.
    if (const char* text = resources::englishControlText(dialog.resource(), id)) dialog.setText(id, text);
  }
  if (changeCaption) {
    if (const char* caption = resources::englishString(dialog.resource())) dialog.setCaption(caption);
  }
  return false;
}

bool applyLanguage(platform::Dialog& dialog, std::initializer_list<int> controls, bool changeCaption,
                   unsigned long lcid) {
  // The span only views the list's elements, which outlive this call.
  return applyLanguage(dialog, std::span<const int>(controls.begin(), controls.size()), changeCaption, lcid);
}
