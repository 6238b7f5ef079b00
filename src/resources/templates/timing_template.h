#pragma once
// Dialog 102, the timing screen (137 x 110). Start, Stop/Go and Finish share one place;
// the screen shows one of them at a time. The lap table (1021) takes the place of the
// large figures while the run is paused.

#include "platform/dialog/dialog_template.h"
#include "resources/resource_ids.h"

namespace resources::detail::timingDialog {

using namespace platform;
using namespace resources::timing;

inline constexpr ControlTemplate controls[] = {
    {IdSave, ControlKind::Button, 0, 2, 42, 11, "&Enregistrer", StyleNone},
    {IdLoad, ControlKind::Button, 46, 2, 35, 11, "&Relire", StyleNone},
    {IdSettings, ControlKind::Button, 86, 2, 25, 11, "&Conf.", StyleNone},
    {IdView, ControlKind::Button, 115, 2, 22, 11, "&Visu", StyleNone},
    {IdStatus, ControlKind::Label, 0, 72, 135, 8, "", StyleNone},
    {IdStart, ControlKind::Button, 0, 81, 89, 29, "&Départ", StyleHidden | StyleDisabled},
    {IdStopGo, ControlKind::Button, 0, 81, 89, 29, "&Stop !", StyleHidden | StyleDisabled},
    {IdClose, ControlKind::DefaultButton, 94, 81, 43, 29, "&Fermer", StyleNone},
    {IdFinish, ControlKind::Button, 0, 81, 89, 29, "&Arrivée", StyleHidden | StyleDisabled},
    // Wide enough for the last lap's bound beside it: "Dernier tour +/-0.05".
    {IdLastLapLabel, ControlKind::Label, 5, 15, 65, 8, "Dernier tour", StyleCenter},
    {IdLastLap, ControlKind::Label, 5, 24, 65, 16, "-", StyleNone},
    // Wide enough for the ideal lap beside the best lap: "Meilleur tour - idéal 50''9".
    {IdBestLapLabel, ControlKind::Label, 5, 42, 65, 8, "Meilleur tour", StyleCenter},
    {IdBestLap, ControlKind::Label, 5, 51, 65, 16, "-", StyleNone},
    // Wide enough for the predicted lap of the live delta: "Prévu 1'05''3".
    {IdRunningLapLabel, ControlKind::Label, 72, 15, 65, 8, "Temps", StyleCenter},
    {IdRunningLap, ControlKind::Label, 72, 24, 65, 16, "-", StyleNone},
    {IdSpeedLabel, ControlKind::Label, 81, 42, 47, 8, "Vitesse (km/h)", StyleNone},
    {IdSpeed, ControlKind::Label, 72, 51, 65, 16, "-", StyleNone},
    // Report view; the screen adds full-row selection and grid lines when it opens.
    {IdLapList, ControlKind::ListView, 0, 15, 137, 53, "", StyleHidden},
};

}  // namespace resources::detail::timingDialog
