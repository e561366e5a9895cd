// The device's system ID number (parameter type 558).
#pragma once

#include <cstdint>

#include "params/system/block_page_base.h"

class CSystemID : public BlockPageBase {
 public:
  static constexpr uint32_t kPageCode = 558;
  static constexpr uint32_t kRecordSize = 24;

  CSystemID();
};
