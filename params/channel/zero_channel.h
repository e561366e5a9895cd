// The device's the zero channel: name, position, frame rate, resolution, switch, bit rate, split
// mode, dwell time and channel list (parameter type 601, one block).
#pragma once

#include <cstdint>

#include "params/channel/device_block_page.h"

class ZeroChannel : public DeviceBlockPage {
 public:
  static constexpr uint32_t kPageCode = 601;
  static constexpr uint32_t kBlockSize = 352;

  ZeroChannel();
};
