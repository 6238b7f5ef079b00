// The table of every dialog template and the look-ups over it.

#include <algorithm>
#include <iterator>

#include "resources/resources.h"
#include "resources/templates/gearbox_template.h"
#include "resources/templates/legend_template.h"
#include "resources/templates/obd_settings_template.h"
#include "resources/templates/obd_test_template.h"
#include "resources/templates/performance_template.h"
#include "resources/templates/settings_template.h"
#include "resources/templates/timing_template.h"
#include "resources/templates/track_template.h"
#include "resources/templates/viewer_template.h"

namespace resources {
namespace {

using platform::DialogTemplate;

// Shared by every row below, so a change here alters the font of all the dialogs at once.
constexpr const char* fontFace = "MS Sans Serif";
constexpr int fontPoints = 8;

// Sorted by resource number.
constexpr DialogTemplate dialogTemplates[] = {
    {DialogSettings, "Paramétrages", 140, 120, fontFace, fontPoints, detail::settingsDialog::controls},
    {DialogTiming, "Kartivo !", 137, 110, fontFace, fontPoints, detail::timingDialog::controls},
    {DialogViewer, "Visualisation", 137, 110, fontFace, fontPoints, detail::viewerDialog::controls},
    {DialogPerformance, "Performances", 137, 110, fontFace, fontPoints, detail::performanceDialog::controls},
    {DialogTrack, "Définition d'un circuit", 136, 116, fontFace, fontPoints, detail::trackDialog::controls},
    {DialogObdSettings, "Paramétrages OBD", 140, 107, fontFace, fontPoints, detail::obdSettingsDialog::controls},
    {DialogObdTest, "Test OBD", 140, 107, fontFace, fontPoints, detail::obdTestDialog::controls},
    {DialogLegend, "Légende", 250, 110, fontFace, fontPoints, detail::legendDialog::controls},
    {DialogGearbox, "Rapport de vitesse", 137, 110, fontFace, fontPoints, detail::gearboxDialog::controls},
};

// Compares neighbours with >=, so a repeated number fails as well as a descending one. Starting at
// 1 keeps i - 1 inside the table.
constexpr bool sortedByResource() {
  for (std::size_t i = 1; i < std::size(dialogTemplates); ++i) {
    if (dialogTemplates[i - 1].resource >= dialogTemplates[i].resource) return false;
  }
  return true;
}
// Keeps the order that allDialogTemplates() promises; findDialogTemplate() would work without it,
// but a duplicate row could never be found.
static_assert(sortedByResource(), "dialog templates must be sorted and unique");

// A text's position is its test kind, so inserting or moving one renumbers the kinds after it.
constexpr const char* testItems[] = {
    "0-100 km/h", "0-200 km/h", "400 m", "1000 m", "60-90-120... km/h",
};

}  // namespace

// Scans from the front and returns a pointer into the static table, which stays valid and must not
// be freed. The numbers have a gap: 106 is a menu, so the scan reaches the end and gives nullptr.
const platform::DialogTemplate* findDialogTemplate(int resource) {
  const auto* end = std::end(dialogTemplates);
  const auto* it = std::find_if(std::begin(dialogTemplates), end,
                                [resource](const DialogTemplate& d) { return d.resource == resource; });
  return it != end ? it : nullptr;
}

// The span views the static array itself and takes its length from the type, so an added row is
// included without further change.
std::span<const platform::DialogTemplate> allDialogTemplates() { return dialogTemplates; }

std::span<const char* const> performanceTestItems() { return testItems; }

}  // namespace resources
