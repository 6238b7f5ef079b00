#pragma once
// Dialog 108, OBD test (140 x 107, the size of the OBD settings dialog that opens it).
// Our own layout, the controls in their documented order: the command list with its
// Send button and the monitoring option, then the adapter's answers in a scrolling
// multi-line box, and Close at the bottom right. A combo's height is that of its
// dropped list.

#include "platform/dialog/dialog_template.h"
#include "resources/resource_ids.h"

namespace resources::detail::obdTestDialog {

using namespace platform;
using namespace resources::obdTest;

inline constexpr ControlTemplate controls[] = {
    {IdCommandLabel, ControlKind::Label, 0, 3, 40, 8, "Commande :", StyleNone},
    {IdCommand, ControlKind::ComboList, 42, 1, 98, 100, "", StyleSorted},
    {IdSend, ControlKind::Button, 0, 16, 45, 12, "Envoyer !", StyleNone},
    {IdMonitoring, ControlKind::CheckBox, 50, 17, 90, 10, "Mode Monitoring", StyleNone},
    {IdResponseLabel, ControlKind::Label, 0, 32, 40, 8, "Réponse :", StyleNone},
    {IdResponse, ControlKind::Edit, 0, 42, 140, 50, "", StyleMultiline | StyleVScroll},
    {IdClose, ControlKind::Button, 106, 96, 34, 11, "Fermer", StyleNone},
};

}  // namespace resources::detail::obdTestDialog
