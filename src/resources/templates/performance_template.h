#pragma once
// Dialog 104, the performance screen (137 x 110). The From / Step row and the list of
// intermediate times show only for the intermediate-speed test; the group box 1048 is
// never shown, its rectangle frames the speed graph. The test list (1059) is filled with
// performanceTestItems() when the screen opens, the first item selected. From and Step take
// any text: the screen refuses what is not a whole number and says so (a digits-only edit
// would drop the comma of "7,5" and read 75).

#include "platform/dialog/dialog_template.h"
#include "resources/resource_ids.h"

namespace resources::detail::performanceDialog {

using namespace platform;
using namespace resources::performance;

inline constexpr ControlTemplate controls[] = {
    {IdSave, ControlKind::Button, 2, 2, 40, 11, "&Enregistrer", StyleNone},
    {IdLoad, ControlKind::Button, 48, 2, 40, 11, "&Relire", StyleNone},
    {IdSettings, ControlKind::Button, 94, 2, 40, 11, "&Conf.", StyleNone},
    {IdTestLabel, ControlKind::Label, 3, 14, 30, 8, "Mesurer :", StyleNone},
    {IdTest, ControlKind::ComboList, 36, 13, 91, 22, "", StyleNone},
    {IdFromLabel, ControlKind::Label, 2, 29, 27, 8, "Depuis :", StyleHidden},
    {IdFrom, ControlKind::Edit, 31, 26, 21, 14, "60", StyleHidden},
    {IdKmhLabel, ControlKind::Label, 56, 29, 18, 8, "km/h", StyleHidden},
    {IdStepLabel, ControlKind::Label, 80, 29, 26, 8, "pas de :", StyleHidden},
    {IdStep, ControlKind::Edit, 110, 26, 20, 14, "20", StyleHidden},
    // Columns "Vitesse" (left, 100 px) and "Temps" (right, 70 px), added by the screen.
    {IdIntermediateList, ControlKind::ListView, 0, 41, 137, 37, "", StyleHidden | StyleFullRow | StyleGridLines},
    {IdResult, ControlKind::Label, 0, 80, 137, 8, "", StyleNone},
    {IdStatus, ControlKind::Label, 0, 90, 137, 8, "", StyleNone},
    {IdGo, ControlKind::Button, 0, 99, 65, 11, "Go !", StyleDisabled},
    {IdClose, ControlKind::Button, 72, 99, 65, 11, "Fermer", StyleNone},
    {IdGraphFrame, ControlKind::GroupBox, 2, 27, 133, 51, "", StyleHidden},
};

}  // namespace resources::detail::performanceDialog
