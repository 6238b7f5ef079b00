/*
 * Lays out the settings dialog as a constant array and builds the program's version into one of
 * its labels at compile time.
 */
#pragma once
// Dialog 101, the settings (140 x 120). A combo's height is that of its dropped list.

#include "platform/dialog/dialog_template.h"
#include "resources/resource_ids.h"

#ifndef KARTIVO_VERSION
// Used only when the build defines no version. A replacement must also be a quoted string literal,
// since the label below joins it to its neighbours by literal concatenation; a bare 0.1.0 would
// not compile.
#define KARTIVO_VERSION "0.1.0"
#endif

namespace resources::detail::settingsDialog {

using namespace platform;
using namespace resources::settings;

// The option rows are tight: the performance box spans x 0 to 79 and the rollout box starts at 80
// and ends at 140, the full width, so a longer text has no room to grow. The last row starts at
// 108, just under the buttons that end at 107, and ends at 119 of 120. The two labels with NoId
// show fixed text and have no number of their own in resource_ids.h. Both log mode radio buttons
// start disabled.
inline constexpr ControlTemplate controls[] = {
    {IdPortLabel, ControlKind::Label, 0, 1, 18, 8, "Port :", StyleNone},
    {IdPort, ControlKind::ComboEdit, 21, 1, 29, 118, "", StyleNone},
    {IdBaudLabel, ControlKind::Label, 53, 2, 26, 8, "Baud :", StyleNone},
    {IdBaud, ControlKind::ComboEdit, 84, 1, 52, 99, "", StyleNone},
    {IdFileLabel, ControlKind::Label, 0, 18, 26, 8, "Fichier :", StyleNone},
    {IdTrackName, ControlKind::ComboEdit, 27, 15, 63, 86, "", StyleSorted},
    {IdLines, ControlKind::Button, 93, 16, 35, 11, "Dep/Arr", StyleNone},
    {IdRecordTracks, ControlKind::CheckBox, 0, 28, 69, 10, "Enregistrer trajets", StyleNone},
    {IdNewLog, ControlKind::Radio, 69, 28, 40, 10, "Création", StyleGroup | StyleDisabled},
    {IdAppendLog, ControlKind::Radio, 110, 28, 30, 10, "Ajout", StyleDisabled},
    {IdSeparateFinish, ControlKind::CheckBox, 0, 38, 132, 11, "Ligne d'arrivée différente de départ", StyleNone},
    {IdResetAll, ControlKind::CheckBox, 0, 49, 56, 11, "Réinitialiser", StyleNone},
    {IdCheckSignal, ControlKind::CheckBox, 70, 49, 70, 10, "Controle signal", StyleNone},
    {IdPerformanceMode, ControlKind::CheckBox, 0, 59, 79, 11, "Mode performance", StyleNone},
    {IdRollout, ControlKind::CheckBox, 80, 59, 60, 11, "Rollout 0,3 m", StyleNone},
    {IdFullScreen, ControlKind::CheckBox, 0, 69, 79, 11, "Affichage plein écran", StyleNone},
    {IdHundredths, ControlKind::CheckBox, 80, 69, 60, 11, "Centièmes", StyleNone},
    {NoId, ControlKind::Label, 0, 80, 133, 8, "Kartivo " KARTIVO_VERSION " - chrono GPS", StyleNone},
    {IdObd, ControlKind::Button, 0, 96, 34, 11, "&OBD", StyleNone},
    {IdOk, ControlKind::DefaultButton, 71, 96, 34, 11, "OK", StyleNone},
    {IdCancel, ControlKind::Button, 106, 96, 34, 11, "Annuler", StyleNone},
    {NoId, ControlKind::Label, 27, 87, 69, 8, "kartivo.example", StyleNone},
    {IdDayMode, ControlKind::CheckBox, 0, 108, 60, 11, "Mode jour", StyleNone},
    {IdUbloxRate, ControlKind::Button, 71, 108, 69, 11, "u-blox 10 Hz", StyleNone},
};

}  // namespace resources::detail::settingsDialog
