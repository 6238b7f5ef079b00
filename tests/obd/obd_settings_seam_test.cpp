// The settings dialog's general load ends with the OBD load of its embedded OBD
// settings dialog, which fills the screen's link with the stored selection.

#include <gtest/gtest.h>

#include "obd/obd_settings_dialog.h"
#include "platform/settings_store.h"
#include "session/settings_dialog.h"

namespace {

TEST(ObdSettingsSeams, GeneralLoadFillsTheScreensLink) {
  platform::MemorySettingsStore store;
  store.open();
  store.writeString("Port", "4");
  store.writeDword("OBD", 1);
  store.writeString("PortOBD", "5");
  store.writeBytes("ParamOBD", {0x0D, 0x05});
  store.close();

  CObdLink link;
  CSettingsDialog general;
  general.services.settingsStore = &store;
  general.obdSettings.obdLink = &link;
  ASSERT_TRUE(general.loadSettings(true));
  EXPECT_EQ(general.portText, "4");
  EXPECT_EQ(general.obdSettings.useObd, 1);
  EXPECT_EQ(general.obdSettings.obdPortText, "5");
  ASSERT_EQ(link.selectedCount, 2);
  EXPECT_EQ(link.selectedCodes[0], 0x0D);
  EXPECT_EQ(link.selectedCodes[1], 0x05);
}

}  // namespace
