// Snapshot settings of every channel (parameter type 598): switches,
// intervals, alarm snapshot encoding and quality, and the stream resolutions.
#pragma once

#include <cstdint>

#include "params/core/list_page_base.h"

class CaptureSet : public ListPageBase {
 public:
  static constexpr uint32_t kPageCode = 598;
  static constexpr uint32_t kRecordSize = 344;

  CaptureSet();
};
