#pragma once
// CGearboxDialog (dialog 110): the vehicle name and the road speed at 1000 rpm of gears 1 to
// 6, kept as typed and stored in the settings key by OK. The viewer owns one and reads the
// speeds from it after OK.

#include "gearbox/engaged_gear.h"
#include "platform/dialog/dialog.h"
#include "platform/services.h"

class CGearboxDialog : public platform::Dialog {
 public:
  explicit CGearboxDialog(const platform::Services& services = {}, platform::Dialog* parent = nullptr);

  platform::Services services;     // where OK saves and loadGearSettings reads
  gearbox::GearSettings settings;  // vehicleName and gearSpeedText 1 to 6, empty at construction
  bool frenchUi = true;

  // Reads the stored values into `settings`; a missing value leaves its text as it is.
  void loadGearSettings();

  bool onInitDialog() override;
  void onOK() override;
  void onCancel() override;
};
