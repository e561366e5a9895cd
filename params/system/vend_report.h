// Report servers (parameter type 810): two server addresses with their
// ports, the report type and period, and the report switch.
#pragma once

#include <cstdint>

#include "params/system/block_page_base.h"

class VendReport : public BlockPageBase {
 public:
  static constexpr uint32_t kPageCode = 810;
  static constexpr uint32_t kRecordSize = 160;

  VendReport();
};
