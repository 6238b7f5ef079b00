#pragma once
// Dialog 107, OBD settings (140 x 107, the size of the settings dialog that opens it).
// Our own layout, the controls in their documented order: the on/off option, port and
// baud rate on one row, the response delay, the list of parameters to record, and the
// Test, OK and Cancel buttons at the bottom where the settings dialog has its own. A
// combo's height is that of its dropped list.

#include "platform/dialog/dialog_template.h"
#include "resources/resource_ids.h"

namespace resources::detail::obdSettingsDialog {

using namespace platform;
using namespace resources::obdSettings;

inline constexpr ControlTemplate controls[] = {
    {IdUseObd, ControlKind::CheckBox, 0, 1, 140, 10, "Utiliser l'interface OBD (ELM327)", StyleNone},
    {IdPortLabel, ControlKind::Label, 0, 16, 18, 8, "Port :", StyleNone},
    {IdPort, ControlKind::ComboEdit, 21, 14, 29, 118, "", StyleNone},
    {IdBaudLabel, ControlKind::Label, 53, 16, 26, 8, "Baud :", StyleNone},
    {IdBaud, ControlKind::ComboEdit, 84, 14, 52, 99, "", StyleNone},
    {IdDelayLabel, ControlKind::Label, 0, 30, 64, 8, "Délai de réponse :", StyleNone},
    {IdDelay, ControlKind::Edit, 66, 28, 30, 12, "", StyleNone},
    {IdDelayUnit, ControlKind::Label, 99, 30, 12, 8, "ms", StyleNone},
    {IdParamLabel, ControlKind::Label, 0, 43, 140, 8, "Enregistrer les paramètres suivants :", StyleNone},
    // One column "Paramètre" / "Parameter", 300 pixels, added by the dialog.
    {IdParamList, ControlKind::ListView, 0, 53, 140, 40, "",
     StyleNoHeader | StyleCheckBoxes | StyleFullRow | StyleGridLines},
    {IdTest, ControlKind::Button, 0, 96, 34, 11, "&Test", StyleNone},
    {IdOk, ControlKind::DefaultButton, 71, 96, 34, 11, "OK", StyleNone},
    {IdCancel, ControlKind::Button, 106, 96, 34, 11, "Annuler", StyleNone},
};

}  // namespace resources::detail::obdSettingsDialog
