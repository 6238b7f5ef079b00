// The settings dialog's OBD seams, connected to the OBD settings dialog: the general
// settings load ends with the OBD load, and its OBD button runs dialog 107.

#include <gtest/gtest.h>

#include "app/settings_dialog.h"
#include "obd/obd_settings_dialog.h"
#include "platform/settings_store.h"
#include "platform/testing/headless_host.h"
#include "platform/user_locale.h"
#include "resources/resource_ids.h"

namespace {

TEST(ObdSettingsSeams, GeneralLoadThenObdLoadAndTheObdButton) {
  platform::FixedUserLocale locale{platform::kLcidFrench};
  platform::setUserLocale(&locale);
  platform::MemorySettingsStore store;
  store.open();
  store.writeString("Port", "4");
  store.writeDword("OBD", 1);
  store.writeString("PortOBD", "5");
  store.writeBytes("ParamOBD", {0x0D, 0x05});
  store.close();

  CObdLink link;
  CSettingsDialog general;
  general.store = &store;
  CObdSettingsDialog obd;
  obd.store = &store;
  obd.obdLink = &link;
  obd.connectSeams(general.runObdSettings, general.loadObdSettings);

  ASSERT_TRUE(general.loadSettings(true));
  EXPECT_EQ(general.portText, "4");
  EXPECT_EQ(obd.useObd, 1);
  EXPECT_EQ(obd.obdPortText, "5");
  ASSERT_EQ(link.selectedCount, 2);
  EXPECT_EQ(link.selectedCodes[0], 0x0D);
  EXPECT_EQ(link.selectedCodes[1], 0x05);

  platform::HeadlessHost host;
  int runs = 0;
  host.onModal(resources::DialogObdSettings, [&](platform::Dialog& d) {
    ++runs;
    EXPECT_EQ(&d, &obd);
    d.endDialog(resources::IdCancel);
  });
  ASSERT_TRUE(host.open(general));
  host.click(general, resources::settings::IdObd);
  EXPECT_EQ(runs, 1);
  host.close(general);
  platform::setUserLocale(nullptr);
}

}  // namespace
