// The table of every dialog template and the look-ups over it.

#include <algorithm>
#include <cstring>
#include <iterator>

#include "resources/resources.h"
#include "resources/templates/settings_template.h"
#include "resources/templates/performance_template.h"
#include "resources/templates/timing_template.h"
#include "resources/templates/viewer_template.h"

namespace resources {
namespace {

using platform::DialogTemplate;

constexpr const char* fontFace = "MS Sans Serif";
constexpr int fontPoints = 8;

// Sorted by resource number.
constexpr DialogTemplate dialogTemplates[] = {
    {DialogSettings, "Paramétrages", 140, 107, fontFace, fontPoints, detail::settingsDialog::controls},
    {DialogTiming, "Kartivo !", 137, 110, fontFace, fontPoints, detail::timingDialog::controls},
    {DialogViewer, "Visualisation", 137, 110, fontFace, fontPoints, detail::viewerDialog::controls},
    {DialogPerformance, "Performances", 137, 110, fontFace, fontPoints, detail::performanceDialog::controls},
};

constexpr const char* testItems[] = {
    "0-100 km/h", "0-200 km/h", "400 m", "1000 m", "60-90-120... km/h",
};

}  // namespace

const platform::DialogTemplate* findDialogTemplate(int resource) {
  const auto* end = std::end(dialogTemplates);
  const auto* it = std::find_if(std::begin(dialogTemplates), end,
                                [resource](const DialogTemplate& d) { return d.resource == resource; });
  return it != end ? it : nullptr;
}

std::span<const platform::DialogTemplate> allDialogTemplates() { return dialogTemplates; }

std::span<const char* const> performanceTestItems() { return testItems; }

}  // namespace resources
