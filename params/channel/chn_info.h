// Read-only overview of every channel (parameter type 701): alias, status,
// detection switches and the main, sub and mobile stream settings.
#pragma once

#include <cstdint>
#include <string>

#include "base/record_list.h"
#include "params/core/param_base.h"

class ChnInfo : public CParamBase {
 public:
  static constexpr uint32_t kPageCode = 701;
  static constexpr uint32_t kRecordSize = 160;

  ChnInfo();
  // Always the current values, also for the defaults operation.
  std::string GetAll(bool defaults) override;

 private:
  RecordList m_records;
};
