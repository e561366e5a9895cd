// Alarm e-mail (SMTP) settings of devices with 36-byte texts (parameter type
// 514). NewNetEmail serves the same keys for 128-byte texts.
#pragma once

#include <cstdint>

#include "params/system/block_page_base.h"

class NetEmail : public BlockPageBase {
 public:
  static constexpr uint32_t kPageCode = 514;
  static constexpr uint32_t kRecordSize = 264;

  NetEmail();
};
