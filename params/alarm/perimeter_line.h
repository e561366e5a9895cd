// Line crossing rule of every channel (parameter type 566). The zone
// intrusion page is its twin.
#pragma once

#include <cstdint>

#include "params/core/list_page_base.h"

class PerimeterLine : public ListPageBase {
 public:
  static constexpr uint32_t kPageCode = 566;

  PerimeterLine();
};
