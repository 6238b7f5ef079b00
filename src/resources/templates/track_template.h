#pragma once
// Dialog 105, track definition (136 x 116). Our own layout, the controls in their
// documented order: the name row, then the start line and the finish line, each as two
// rows (a "Lat= " button taking that end from the GPS, latitude, longitude) under
// column headings "Lon=" and "Alt.=", with one altitude per line beside its first row;
// Save and Cancel at the bottom right. The finish line stays disabled until 1033 is
// ticked.

#include "platform/dialog/dialog_template.h"
#include "resources/resource_ids.h"

namespace resources::detail::trackDialog {

using namespace platform;
using namespace resources::track;

// Columns: GPS button, latitude, longitude, altitude; rows of 14 units.
constexpr int buttonX = 0, buttonW = 20;
constexpr int latX = 21, lonX = 65, coordW = 42;
constexpr int altX = 109, altW = 27;
constexpr int rowH = 12;
constexpr int startA = 27, startB = 41, finishA = 68, finishB = 82;
constexpr std::uint32_t Off = StyleDisabled;

inline constexpr ControlTemplate controls[] = {
    {IdFileLabel, ControlKind::Label, 0, 3, 30, 8, "Fichier :", StyleNone},
    {IdFileName, ControlKind::Edit, 31, 1, 56, rowH, "", StyleNone},
    {IdAutoKeyboard, ControlKind::CheckBox, 90, 2, 46, 10, "Clav.auto", StyleNone},
    {IdStartLabel, ControlKind::Label, 0, 17, 62, 8, "Ligne de départ :", StyleNone},
    {IdStartAFromGps, ControlKind::Button, buttonX, startA, buttonW, rowH, "Lat= ", StyleNone},
    {IdStartLatA, ControlKind::Edit, latX, startA, coordW, rowH, "", StyleNone},
    {NoId, ControlKind::Label, lonX, 17, 20, 8, "Lon=", StyleNone},
    {IdStartLonA, ControlKind::Edit, lonX, startA, coordW, rowH, "", StyleNone},
    {IdStartBFromGps, ControlKind::Button, buttonX, startB, buttonW, rowH, "Lat= ", StyleNone},
    {IdStartLatB, ControlKind::Edit, latX, startB, coordW, rowH, "", StyleNone},
    {IdStartLonB, ControlKind::Edit, lonX, startB, coordW, rowH, "", StyleNone},
    {NoId, ControlKind::Label, altX, 17, 22, 8, "Alt.=", StyleNone},
    {IdStartAltitude, ControlKind::Edit, altX, startA, altW, rowH, "", StyleNone},
    {IdSeparateFinish, ControlKind::CheckBox, 0, 56, 136, 10, "Ligne d'arrivée différente de départ", StyleNone},
    {IdFinishAFromGps, ControlKind::Button, buttonX, finishA, buttonW, rowH, "Lat= ", Off},
    {IdFinishLatA, ControlKind::Edit, latX, finishA, coordW, rowH, "", Off},
    {IdFinishLonA, ControlKind::Edit, lonX, finishA, coordW, rowH, "", Off},
    {IdFinishBFromGps, ControlKind::Button, buttonX, finishB, buttonW, rowH, "Lat= ", Off},
    {IdFinishLatB, ControlKind::Edit, latX, finishB, coordW, rowH, "", Off},
    {IdFinishLonB, ControlKind::Edit, lonX, finishB, coordW, rowH, "", Off},
    {IdFinishAltitude, ControlKind::Edit, altX, finishA, altW, rowH, "", Off},
    // Split lines, saved at once in NAME.splits.txt beside the circuit file.
    {IdAddSplit, ControlKind::Button, 0, 95, 40, 10, "+Inter.", StyleNone},
    {IdClearSplits, ControlKind::Button, 44, 95, 40, 10, "0 Inter.", StyleNone},
    {IdSave, ControlKind::DefaultButton, 48, 105, 42, 11, "Enregistrer", StyleNone},
    {IdCancel, ControlKind::Button, 94, 105, 42, 11, "Annuler", StyleNone},
};

}  // namespace resources::detail::trackDialog
