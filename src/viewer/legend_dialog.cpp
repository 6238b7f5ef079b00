/*
 * Assigns engine parameters to a row of check boxes and reads the ticks back on OK. onInitDialog
 * records in boxParameter which parameter each box shows; onCtlColor and onOK depend on that map
 * and touch only the first boxesFilled boxes. The caller's array is written in onOK alone, so
 * until then ticks change nothing outside the dialog.
 */
#include "viewer/legend_dialog.h"

#include "obd/obd_param.h"
#include "resources/resources.h"
#include "ui/dialog_language.h"
#include "viewer/viewer_model.h"

using namespace resources::legend;

platform::Color seriesColor(int series) {
  if (series <= 0 || series >= ObdParamCount) return platform::rgb(255, 0, 0);
  const ObdColour c = obdParamTable()[static_cast<std::size_t>(series)].colour;
  // The lowest byte is red and the third is blue: 0x800000 gives rgb(0, 0, 128).
  return platform::rgb(c & 0xff, (c >> 8) & 0xff, (c >> 16) & 0xff);
}

CLegendDialog::CLegendDialog(const platform::Services& s, platform::Dialog* parent)
    : Dialog(resources::findDialogTemplate(resources::DialogLegend), parent), services(s) {}

bool CLegendDialog::onInitDialog() {
  if (!applyLanguage(*this, {resources::IdCancel, resources::IdOk}, true, services.lcid())) frenchUi = false;
  boxesFilled = 0;
  for (const ObdParam& p : obdParamTable()) {
    if (boxesFilled >= BoxCount) break;
    // A skipped parameter uses up no box, so box numbers and parameter codes drift apart and
    // boxParameter is needed to get back.
    if (p.offered == 0 && p.code < ObdFirstExtraCode) continue;
    const int id = IdFirstBox + boxesFilled;
    boxParameter[static_cast<std::size_t>(boxesFilled)] = static_cast<std::uint8_t>(p.code);
    setText(id, frenchUi ? p.labelFr : p.labelEn);
    // Without a caller's array every box counts as having no values, and is unticked and disabled.
    const std::int32_t state =
        seriesAvailable ? (*seriesAvailable)[static_cast<std::size_t>(p.code)] : CViewerModel::NoValues;
    setCheck(id, state == CViewerModel::Drawn ? 1 : 0);
    enable(id, state != CViewerModel::NoValues);
    ++boxesFilled;
  }
  return true;
}

bool CLegendDialog::onCtlColor(int id, platform::ControlColors& colors) {
  const int i = id - IdFirstBox;
  if (i < 0 || i >= boxesFilled) return false;
  colors.background = seriesColor(boxParameter[static_cast<std::size_t>(i)]);
  colors.text = platform::readableOn(*colors.background);  // white on navy, blue, dark green
  return true;
}

void CLegendDialog::onOK() {
  if (seriesAvailable) {
    for (int i = 0; i < boxesFilled; ++i) {
      std::int32_t& entry = (*seriesAvailable)[boxParameter[static_cast<std::size_t>(i)]];
      if (check(IdFirstBox + i)) {
        entry = CViewerModel::Drawn;
      } else if (entry != CViewerModel::NoValues) {
        entry = CViewerModel::Hidden;
      }
    }
  }
  endDialog(resources::IdOk);
}
