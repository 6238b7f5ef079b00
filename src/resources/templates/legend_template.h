#pragma once
// Dialog 109, the legend (250 x 110): fourteen check boxes in two columns, each showing
// one value series; the dialog replaces every "Param" with the series' name when it
// opens and paints each box in its curve's colour. The columns are wide enough for the
// longest names ("Calculated engine load value") in the dialog's font.

#include "platform/dialog/dialog_template.h"
#include "resources/resource_ids.h"

namespace resources::detail::legendDialog {

using namespace platform;

inline constexpr ControlTemplate controls[] = {
    {1130, ControlKind::CheckBox, 4, 3, 118, 10, "Param", StyleNone},
    {1131, ControlKind::CheckBox, 4, 14, 118, 10, "Param", StyleNone},
    {1132, ControlKind::CheckBox, 4, 26, 118, 10, "Param", StyleNone},
    {1133, ControlKind::CheckBox, 4, 37, 118, 10, "Param", StyleNone},
    {1134, ControlKind::CheckBox, 4, 48, 118, 10, "Param", StyleNone},
    {1140, ControlKind::CheckBox, 4, 60, 118, 10, "Param", StyleNone},
    {1135, ControlKind::CheckBox, 4, 72, 118, 10, "Param", StyleNone},
    {1136, ControlKind::CheckBox, 128, 3, 118, 10, "Param", StyleNone},
    {1137, ControlKind::CheckBox, 128, 14, 118, 10, "Param", StyleNone},
    {1138, ControlKind::CheckBox, 128, 26, 118, 10, "Param", StyleNone},
    {1139, ControlKind::CheckBox, 128, 37, 118, 10, "Param", StyleNone},
    {1141, ControlKind::CheckBox, 128, 48, 118, 10, "Param", StyleNone},
    {1142, ControlKind::CheckBox, 128, 60, 118, 10, "Param", StyleNone},
    {1143, ControlKind::CheckBox, 128, 72, 118, 10, "Param", StyleNone},
    {IdOk, ControlKind::Button, 186, 95, 28, 13, "OK", StyleNone},
    {IdCancel, ControlKind::Button, 218, 95, 28, 13, "Fermer", StyleNone},
};

}  // namespace resources::detail::legendDialog
