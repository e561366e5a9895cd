// Dynamic DNS (parameter type 512): host name, provider account, provider
// number and switches, and identifiers the device reports.
#pragma once

#include <cstdint>

#include "params/system/block_page_base.h"

class NetDNS : public BlockPageBase {
 public:
  static constexpr uint32_t kPageCode = 512;
  static constexpr uint32_t kRecordSize = 176;

  NetDNS();
};
