// Cloud drive upload (parameter type 563): drive keys and secrets, switches,
// drive name, folder and channel masks.
#pragma once

#include <cstdint>

#include "params/system/block_page_base.h"

class NormalCloSto : public BlockPageBase {
 public:
  static constexpr uint32_t kPageCode = 563;
  static constexpr uint32_t kRecordSize = 496;

  NormalCloSto();
};
