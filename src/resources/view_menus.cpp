// The viewer's view menus: 106 in French, 1099 in English, each one pop-up "Action"
// whose items carry the same commands in the same order.

#include "resources/resources.h"

namespace resources {
namespace {

using platform::MenuItem;
using platform::MenuTemplate;
using namespace resources::viewer;

// The order of the rows is the order on screen. Rows with command 0 and no text divide the
// commands into groups, so a command added to one group here needs its twin at the same place in
// englishActions.
constexpr MenuItem frenchActions[] = {
    {CmdTrack, "Circuit", {}},
    {CmdTable, "Tableau", {}},
    {CmdSpeedTime, "Vitesse/Temps", {}},
    {CmdSpeedDistance, "Vitesse/Distance", {}},
    {0, nullptr, {}},
    {CmdLegend, "Légende", {}},
    {CmdGearbox, "Rapport de vitesse", {}},
    {CmdExport, "Exporter", {}},
    {0, nullptr, {}},
    {CmdColourBySpeed, "Circuit coloré par la vitesse", {}},
    {CmdColourByDelta, "Circuit coloré par le temps gagné", {}},
    {0, nullptr, {}},
    {CmdSplitHere, "Intermédiaire au curseur", {}},
    {CmdClearSplits, "Effacer les intermédiaires", {}},
};

constexpr MenuItem englishActions[] = {
    {CmdTrack, "Track", {}},
    {CmdTable, "Time table", {}},
    {CmdSpeedTime, "Speed/Time", {}},
    {CmdSpeedDistance, "Speed/Distance", {}},
    {0, nullptr, {}},
    {CmdLegend, "Legend", {}},
    {CmdGearbox, "Gearbox", {}},
    {CmdExport, "Export", {}},
    {0, nullptr, {}},
    {CmdColourBySpeed, "Track coloured by speed", {}},
    {CmdColourByDelta, "Track coloured by time gained", {}},
    {0, nullptr, {}},
    {CmdSplitHere, "Split at the cursor", {}},
    {CmdClearSplits, "Remove the splits", {}},
};

// The pop-up's own entry carries command 0; what it opens is in its third field, which the items
// above leave empty because none of them opens a further menu.
constexpr MenuItem frenchBar[] = {{0, "Action", frenchActions}};
constexpr MenuItem englishBar[] = {{0, "Action", englishActions}};

constexpr MenuTemplate menus[] = {
    {MenuViewFrench, frenchBar},
    {MenuViewEnglish, englishBar},
};

}  // namespace

// Searches the two entries in turn. The result points into the constant table, so it stays valid
// for the whole run and the caller must not free it; an id that is not in the table gives null.
const platform::MenuTemplate* findMenuTemplate(int resource) {
  for (const MenuTemplate& menu : menus) {
    if (menu.resource == resource) return &menu;
  }
  return nullptr;
}

}  // namespace resources
