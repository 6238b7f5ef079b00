/*
 * Constant dialogs and menus that mix many control kinds, styles and menu shapes, so platform
 * tests can build them without the application's own resources. Each template names the array of
 * rows declared above it, so that order has to stay.
 */
#pragma once
// Small dialog templates for the platform tests.

#include "platform/dialog/dialog_template.h"

namespace testdialogs {

using namespace platform;

// Radio buttons 14 to 16 form one group, as only 14 carries StyleGroup. The two NoId labels can't
// be told apart by id. A combo's height of 80 is that of its dropped list, so it may run past the
// rows below.
inline constexpr ControlTemplate formControls[] = {
    {10, ControlKind::Label, 0, 0, 40, 8, "Nom :", StyleNone},
    {11, ControlKind::Edit, 40, 0, 60, 12, "", StyleNone},
    {12, ControlKind::Edit, 40, 14, 30, 12, "", StyleNumber},
    {13, ControlKind::CheckBox, 0, 28, 60, 10, "Option", StyleNone},
    {14, ControlKind::Radio, 0, 40, 30, 10, "Un", StyleGroup},
    {15, ControlKind::Radio, 30, 40, 30, 10, "Deux", StyleNone},
    {16, ControlKind::Radio, 60, 40, 30, 10, "Trois", StyleNone},
    {17, ControlKind::ComboEdit, 0, 52, 50, 80, "", StyleSorted},
    {18, ControlKind::ComboList, 50, 52, 50, 80, "", StyleNone},
    {19, ControlKind::ListView, 0, 66, 100, 30, "", StyleHidden},
    {20, ControlKind::Slider, 0, 98, 100, 12, "", StyleNone},
    {21, ControlKind::Button, 0, 112, 40, 12, "Caché", StyleDisabled},
    {NoId, ControlKind::Label, 50, 112, 20, 8, "a", StyleNone},
    {NoId, ControlKind::Label, 70, 112, 20, 8, "b", StyleNone},
    {22, ControlKind::Edit, 0, 126, 100, 24, "", StyleMultiline},
    {1, ControlKind::DefaultButton, 0, 152, 40, 12, "OK", StyleNone},
    {2, ControlKind::Button, 50, 152, 40, 12, "Annuler", StyleNone},
};
inline constexpr DialogTemplate form{900, "Formulaire", 120, 166, "MS Sans Serif", 8, formControls};

inline constexpr ControlTemplate childControls[] = {
    {1, ControlKind::DefaultButton, 0, 0, 40, 12, "OK", StyleNone},
    {2, ControlKind::Button, 50, 0, 40, 12, "Annuler", StyleNone},
};
inline constexpr DialogTemplate child{901, "Enfant", 100, 20, "MS Sans Serif", 8, childControls};

// A drawing area and nothing else.
inline constexpr DialogTemplate blank{902, "Dessin", 100, 60, "MS Sans Serif", 8, {}};

// The middle row, with id 0 and null text, is a separator, so code reading the text must accept
// null.
inline constexpr MenuItem viewItems[] = {
    {500, "Tableau", {}},
    {0, nullptr, {}},
    {501, "Circuit", {}},
};
inline constexpr MenuItem otherItems[] = {{600, "Autre", {}}};
// Both entries have id 0 because they open a submenu and issue no command.
inline constexpr MenuItem menuTop[] = {{0, "Action", viewItems}, {0, "Autre", otherItems}};
inline constexpr MenuTemplate menu{950, menuTop};

}  // namespace testdialogs
