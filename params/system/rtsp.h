// RTSP streaming service (parameter type 548): port, authentication, switches
// and the RTSP login.
#pragma once

#include <cstdint>

#include "params/system/block_page_base.h"

class RTSP : public BlockPageBase {
 public:
  static constexpr uint32_t kPageCode = 548;
  static constexpr uint32_t kRecordSize = 84;

  RTSP();
};
