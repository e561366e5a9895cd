// Time, date, language, video format, NTP and daylight-saving settings
// (parameter type 524).
#pragma once

#include <cstdint>

#include "params/system/block_page_base.h"

class SysParamDst : public BlockPageBase {
 public:
  static constexpr uint32_t kPageCode = 524;
  static constexpr uint32_t kRecordSize = 160;

  SysParamDst();
};
