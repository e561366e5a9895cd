// Alarm e-mail (SMTP) settings of devices with 128-byte texts (parameter
// type 813); the keys of NetEmail.
#pragma once

#include <cstdint>

#include "params/system/block_page_base.h"

class NewNetEmail : public BlockPageBase {
 public:
  static constexpr uint32_t kPageCode = 813;
  static constexpr uint32_t kRecordSize = 912;

  NewNetEmail();
};
