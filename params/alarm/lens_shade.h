// Lens cover alarm of every channel (parameter type 592). Its objects carry
// no "ch" key and it never reads the device's defaults.
#pragma once

#include <cstdint>

#include "params/core/list_page_base.h"

class LensShade : public ListPageBase {
 public:
  static constexpr uint32_t kPageCode = 592;
  static constexpr uint32_t kRecordSize = 72;

  LensShade();
};
