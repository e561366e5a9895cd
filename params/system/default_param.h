// Restores chosen areas of the device's settings to their factory values
// (parameter type 521). Set only.
#pragma once

#include <cstdint>
#include <string>

#include "params/core/param_base.h"

class Defaultparam : public CParamBase {
 public:
  static constexpr uint32_t kPageCode = 521;
  static constexpr uint32_t kRecordSize = 24;

  int SetAll(const ParamText& text) override;
};
