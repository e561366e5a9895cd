// Weekly e-mail schedules (parameter type 578): one schedule record per
// channel and the device-wide event schedule in the block.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "base/record_list.h"
#include "params/core/param_base.h"

class EmailPlan : public CParamBase {
 public:
  static constexpr uint32_t kPageCode = 578;
  static constexpr uint32_t kBlockSize = 1924;
  static constexpr uint32_t kRecordSize = 392;

  EmailPlan();
  std::string GetAll(bool defaults) override;
  // The device-wide schedule comes from the first element alone.
  int SetAll(const ParamText& text) override;

 private:
  std::array<uint8_t, kBlockSize> m_block{};
  RecordList m_records;
};
