// How the device's alarms drive its PTZ cameras (page and parameter type
// 814): one device-wide table, shown only, and one item per channel, shown
// and written back.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/record_list.h"
#include "params/core/param_base.h"

class AlarmPtz : public CParamBase {
 public:
  static constexpr uint32_t kPageCode = 814;
  static constexpr uint32_t kBlockSize = 65544;
  static constexpr uint32_t kItemSize = 112;

  AlarmPtz();
  std::string GetAll(bool defaults) override;
  int SetAll(const ParamText& text) override;

 private:
  std::vector<uint8_t> m_block;
  RecordList m_items;
};
