// Face detection rule of every channel (parameter type 706); the same record
// and keys as the human detection page.
#pragma once

#include <cstdint>

#include "params/core/list_page_base.h"

class FaceDetection : public ListPageBase {
 public:
  static constexpr uint32_t kPageCode = 706;

  FaceDetection();
};
