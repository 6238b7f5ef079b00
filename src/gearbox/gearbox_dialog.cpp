/*
 * Moves the gearbox texts between the settings store, the settings member and the dialog's fields.
 * Opening loads and shows them, and OK reads the fields back, saves and closes. Cancel closes
 * without reading the fields, so settings keeps what opening loaded.
 */
#include "gearbox/gearbox_dialog.h"

#include "gearbox/gear_settings_store.h"
#include "resources/resources.h"
#include "ui/dialog_language.h"

using namespace resources::gearbox;

CGearboxDialog::CGearboxDialog(const platform::Services& s, platform::Dialog* parent)
    : Dialog(resources::findDialogTemplate(resources::DialogGearbox), parent), services(s) {}

// The gearbox:: qualifier is needed: unqualified, the name would find this method, which takes no
// arguments.
void CGearboxDialog::loadGearSettings() { gearbox::loadGearSettings(services.store(), settings); }

bool CGearboxDialog::onInitDialog() {
  frenchUi = applyLanguage(*this,
                           {resources::IdCancel, resources::IdOk, IdSpeedsLabel, IdGearLabel[0], IdGearLabel[1],
                            IdGearLabel[2], IdGearLabel[3], IdGearLabel[4], IdGearLabel[5], IdVehicleLabel},
                           true, services.lcid());
  // Must precede the setText calls, which show whatever settings holds.
  loadGearSettings();
  setText(IdVehicle, settings.vehicleName);
  for (int g = 0; g < gearbox::GearCount; ++g) setText(IdGearSpeed[g], settings.gearSpeedText[g]);
  showSoftKeyboard(*this);
  return true;
}

void CGearboxDialog::onOK() {
  hideSoftKeyboard(*this);
  settings.vehicleName = text(IdVehicle);
  for (int g = 0; g < gearbox::GearCount; ++g) settings.gearSpeedText[g] = text(IdGearSpeed[g]);
  gearbox::saveGearSettings(services.store(), settings);
  endDialog(resources::IdOk);
}

void CGearboxDialog::onCancel() {
  hideSoftKeyboard(*this);
  endDialog(resources::IdCancel);
}
