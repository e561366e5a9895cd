// Passive-infrared detection alarm of every channel (parameter type 723): the
// motion record with some linkage bytes moved or dropped and a polygon added.
#pragma once

#include <cstdint>
#include <string>

#include "params/core/list_page_base.h"

class AlarmPIR : public ListPageBase {
 public:
  static constexpr uint32_t kPageCode = 723;
  static constexpr uint32_t kRecordSize = 472;

  AlarmPIR();
  std::string GetChannel(int channel) override;

 protected:
  FieldContext MakeGetContext() const override;
};
