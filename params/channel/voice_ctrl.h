// The device's audio: voice control, microphone and line-out volume, decoding and sampling
// (parameter type 581, one block).
#pragma once

#include <cstdint>

#include "params/channel/device_block_page.h"

class VoiceCtrl : public DeviceBlockPage {
 public:
  static constexpr uint32_t kPageCode = 581;
  static constexpr uint32_t kBlockSize = 24;

  VoiceCtrl();
};
