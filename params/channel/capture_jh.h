// Weekly snapshot schedule of every channel (parameter type 599).
#pragma once

#include <cstdint>

#include "params/core/list_page_base.h"

class CaptureJh : public ListPageBase {
 public:
  static constexpr uint32_t kPageCode = 599;
  static constexpr uint32_t kRecordSize = 392;

  CaptureJh();
};
