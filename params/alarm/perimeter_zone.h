// Zone intrusion rule of every channel (parameter type 703); the same record
// and keys as the line crossing page.
#pragma once

#include <cstdint>

#include "params/core/list_page_base.h"

class PerimeterZone : public ListPageBase {
 public:
  static constexpr uint32_t kPageCode = 703;

  PerimeterZone();
};
