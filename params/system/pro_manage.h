// Custom stream protocols (parameter type 589): one item per protocol with
// its main and sub stream port, type, transmission and source path.
#pragma once

#include <cstdint>

#include "params/core/list_page_base.h"

class ProManage : public ListPageBase {
 public:
  static constexpr uint32_t kPageCode = 589;
  static constexpr uint32_t kRecordSize = 284;

  ProManage();
};
