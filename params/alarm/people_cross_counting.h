// People counting rule of every channel (parameter type 707): the detection
// rule record with an added rule type, its lines under "RuleLine".
#pragma once

#include <cstdint>

#include "params/core/list_page_base.h"

class PeopleCrossCounting : public ListPageBase {
 public:
  static constexpr uint32_t kPageCode = 707;
  static constexpr uint32_t kRecordSize = 424;

  PeopleCrossCounting();
};
