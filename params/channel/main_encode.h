// Main stream encoding of every channel (parameter type 570).
#pragma once

#include <cstdint>

#include "params/core/list_page_base.h"

class MainEncode : public ListPageBase {
 public:
  static constexpr uint32_t kPageCode = 570;

  MainEncode();
};
