/*
 * Lays out the gear ratio dialog as a compile-time array that the template table refers to. Each
 * template header has its own namespace, so all of them can call their array controls and import
 * their own control numbers without clashes.
 */
#pragma once
// Dialog 110, gear ratios (137 x 110): the vehicle name and, for gears 1 to 6, the road
// speed at 1000 rpm, in two columns. The edits take any text.

#include "platform/dialog/dialog_template.h"
#include "resources/resource_ids.h"

namespace resources::detail::gearboxDialog {

using namespace platform;
using namespace resources::gearbox;

// The four numbers are x, y, width and height in dialog units. Gears 1 to 3 fill the left column
// and 4 to 6 the right, with each label two units below the top of its edit: gear 4 has its label
// at y 30 and its edit at y 28.
inline constexpr ControlTemplate controls[] = {
    {IdVehicleLabel, ControlKind::Label, 4, 3, 32, 8, "Véhicule :", StyleNone},
    {IdVehicle, ControlKind::Edit, 37, 2, 98, 14, "", StyleNone},
    {IdSpeedsLabel, ControlKind::Label, 5, 18, 108, 8, "Vitesse en km/h à 1000 trs / min :", StyleNone},
    {IdGearLabel[0], ControlKind::Label, 6, 30, 19, 8, "1ère :", StyleNone},
    {IdGearSpeed[0], ControlKind::Edit, 33, 28, 24, 14, "", StyleNone},
    {IdGearLabel[1], ControlKind::Label, 7, 46, 22, 8, "2ème :", StyleNone},
    {IdGearSpeed[1], ControlKind::Edit, 33, 44, 24, 14, "", StyleNone},
    {IdGearLabel[2], ControlKind::Label, 7, 63, 22, 8, "3ème :", StyleNone},
    {IdGearSpeed[2], ControlKind::Edit, 33, 61, 24, 14, "", StyleNone},
    {IdGearLabel[3], ControlKind::Label, 73, 30, 22, 8, "4ème :", StyleNone},
    {IdGearSpeed[3], ControlKind::Edit, 100, 28, 24, 14, "", StyleNone},
    {IdGearLabel[4], ControlKind::Label, 74, 46, 22, 8, "5ème :", StyleNone},
    {IdGearSpeed[4], ControlKind::Edit, 100, 44, 24, 14, "", StyleNone},
    {IdGearLabel[5], ControlKind::Label, 74, 63, 22, 8, "6ème :", StyleNone},
    {IdGearSpeed[5], ControlKind::Edit, 100, 61, 24, 14, "", StyleNone},
    {IdOk, ControlKind::Button, 75, 95, 28, 13, "OK", StyleNone},
    {IdCancel, ControlKind::Button, 107, 95, 28, 13, "Annuler", StyleNone},
};

}  // namespace resources::detail::gearboxDialog
