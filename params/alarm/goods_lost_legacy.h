// Object left and object lost rule of every channel (parameter type 568):
// linkage, rule settings, up to 8 areas with an enable byte each, and the
// alarm trigger time.
#pragma once

#include <cstdint>

#include "params/core/list_page_base.h"

class GoodsLostLegacy : public ListPageBase {
 public:
  static constexpr uint32_t kPageCode = 568;
  static constexpr uint32_t kRecordSize = 432;

  GoodsLostLegacy();
};
