// Human detection rule of every channel (parameter type 705): linkage, rule
// settings and the rule's lines. The face detection page is its twin.
#pragma once

#include <cstdint>

#include "params/core/list_page_base.h"

class HumanDetection : public ListPageBase {
 public:
  static constexpr uint32_t kPageCode = 705;

  HumanDetection();
};
