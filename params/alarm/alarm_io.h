// What the device does when one of its sensor inputs fires (page 518): one
// record per input. Devices of class 4 keep these records under parameter
// type 531, all others under 518.
#pragma once

#include <cstdint>

#include "params/core/list_page_base.h"

class AlarmIO : public ListPageBase {
 public:
  static constexpr uint32_t kPageCode = 518;
  static constexpr int32_t kClass4Type = 531;
  static constexpr uint32_t kRecordSize = 136;

  AlarmIO();

 protected:
  FieldContext MakeGetContext() const override;
  int32_t ParamType() const override;
};
