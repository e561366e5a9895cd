// Recording status of every channel (parameter type 702), read only.
#pragma once

#include <cstdint>
#include <string>

#include "base/record_list.h"
#include "params/core/param_base.h"

class RecInfo : public CParamBase {
 public:
  static constexpr uint32_t kPageCode = 702;
  static constexpr uint32_t kRecordSize = 32;

  RecInfo();
  // Always the current status, also for the defaults operation.
  std::string GetAll(bool defaults) override;

 private:
  RecordList m_records;
};
