#pragma once
// Dialog 103, the viewer (137 x 110). The list view 1048 is the time table and, in the
// graph views, the drawing area; the lap boxes, slider and step and section buttons
// serve the graph views.

#include "platform/dialog/dialog_template.h"
#include "resources/resource_ids.h"

namespace resources::detail::viewerDialog {

using namespace platform;
using namespace resources::viewer;

inline constexpr ControlTemplate controls[] = {
    {IdShowMenu, ControlKind::Button, 0, 3, 29, 12, "Afficher", StyleNone},
    {IdRecording1, ControlKind::ComboEdit, 31, 3, 50, 88, "", StyleSorted},
    {IdRecording2, ControlKind::ComboEdit, 81, 3, 50, 88, "", StyleSorted},
    // Report view; the viewer adds full-row selection and grid lines when it opens.
    {IdLapList, ControlKind::ListView, 1, 20, 136, 61, "", StyleHidden},
    {IdLapLabel, ControlKind::Label, 0, 84, 10, 8, "#", StyleNone},
    {IdLap1, ControlKind::ComboList, 11, 82, 37, 75, "", StyleNone},
    {IdLap2, ControlKind::ComboList, 49, 82, 37, 75, "", StyleNone},
    {IdCursorText, ControlKind::Label, 89, 85, 45, 8, "", StyleNone},
    {IdStepBack, ControlKind::Button, 1, 95, 10, 13, "<", StyleNone},
    // Horizontal, thumb pointing both ways, no tick marks.
    {IdCursorSlider, ControlKind::Slider, 14, 96, 56, 13, "", StyleNone},
    {IdStepForward, ControlKind::Button, 71, 95, 10, 13, ">", StyleNone},
    {IdClose, ControlKind::Button, 108, 95, 28, 13, "Fermer", StyleNone},
    {IdSectionStart, ControlKind::PushCheckBox, 85, 95, 10, 12, "1", StyleNone},
    {IdSectionEnd, ControlKind::PushCheckBox, 96, 95, 10, 12, "2", StyleNone},
};

}  // namespace resources::detail::viewerDialog
