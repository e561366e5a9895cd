// Flood light of every channel that carries one (parameter type 838): mode,
// brightness, strobe, the motion area that triggers it, linkage and schedule.
#pragma once

#include <cstdint>

#include "params/core/list_page_base.h"

class FloodLight : public ListPageBase {
 public:
  static constexpr uint32_t kPageCode = 838;
  static constexpr uint32_t kRecordSize = 624;

  FloodLight();
};
