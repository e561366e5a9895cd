// Automatic maintenance (parameter type 525): maintenance time and period,
// default user, IR LED, and the device's user names for display.
#pragma once

#include <cstdint>

#include "params/system/block_page_base.h"

class CSysMaintain : public BlockPageBase {
 public:
  static constexpr uint32_t kPageCode = 525;
  static constexpr uint32_t kRecordSize = 400;

  CSysMaintain();
};
