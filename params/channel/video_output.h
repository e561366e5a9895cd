// The device's monitor outputs: per-output sequence time, split mode, resolution and transparency,
// HDMI overscan (parameter type 807, one block).
#pragma once

#include <cstdint>

#include "params/channel/device_block_page.h"

class VideoOutput : public DeviceBlockPage {
 public:
  static constexpr uint32_t kPageCode = 807;
  static constexpr uint32_t kBlockSize = 88;

  VideoOutput();
};
