#pragma once
// CLegendDialog (dialog 109): one check box per engine series, on the colour of its curve;
// OK writes the boxes back into the viewer's seriesAvailable (a series without values stays
// without). GPS speed has no box and is always drawn.

#include <array>
#include <cstdint>

#include "platform/dialog/dialog.h"
#include "platform/services.h"
#include "viewer/recording_slot.h"

class CLegendDialog : public platform::Dialog {
 public:
  static constexpr int BoxCount = 14;

  explicit CLegendDialog(const platform::Services& services = {}, platform::Dialog* parent = nullptr);

  platform::Services services;
  std::array<std::uint8_t, BoxCount> boxParameter{};  // series shown by box 1130 + i
  int boxesFilled = 0;
  std::array<std::int32_t, SeriesCount>* seriesAvailable = nullptr;  // set by the caller
  bool frenchUi = true;

  bool onInitDialog() override;
  bool onCtlColor(int id, platform::ControlColors& colors) override;
  void onOK() override;
};

// The curve colour of series k (GPS speed: the red of slot 1).
platform::Color seriesColor(int series);
