// Sound detection alarm of every channel that carries one (parameter type
// 861): thresholds, linkage and the armed schedule.
#pragma once

#include <cstdint>

#include "params/core/list_page_base.h"

class SoundAlarm : public ListPageBase {
 public:
  static constexpr uint32_t kPageCode = 861;
  static constexpr uint32_t kRecordSize = 664;

  SoundAlarm();
};
