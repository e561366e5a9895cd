// Sub stream encoding of every channel (parameter type 571).
#pragma once

#include <cstdint>

#include "params/core/list_page_base.h"

class SubEncode : public ListPageBase {
 public:
  static constexpr uint32_t kPageCode = 571;

  SubEncode();
};
