// Address filter of rows of up to 8 address bytes with a row type (parameter
// type 809), a switch and a mode. Operation 1200 reads the current values.
#pragma once

#include <cstdint>

#include "params/system/block_page_base.h"

class NetFilter : public BlockPageBase {
 public:
  static constexpr uint32_t kPageCode = 809;
  static constexpr uint32_t kRecordSize = 304;
  static constexpr uint32_t kMaxRows = 16;

  NetFilter();
};
