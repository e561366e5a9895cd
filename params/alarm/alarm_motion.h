// Video motion detection alarm of every channel (parameter type 516).
#pragma once

#include <cstdint>
#include <string>

#include "params/core/list_page_base.h"

class AlarmMotion : public ListPageBase {
 public:
  static constexpr uint32_t kPageCode = 516;
  static constexpr uint32_t kRecordSize = 440;

  AlarmMotion();
  std::string GetChannel(int channel) override;

 protected:
  FieldContext MakeGetContext() const override;
};
