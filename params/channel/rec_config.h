// Record configuration (parameter type 519): the device's record mode, pack
// and pre-record times and redundant recording in one 8-byte block, and each
// channel's recording switches and stream choice.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "base/record_list.h"
#include "params/core/param_base.h"

class RecConfig : public CParamBase {
 public:
  static constexpr uint32_t kPageCode = 519;
  static constexpr uint32_t kBlockSize = 8;
  static constexpr uint32_t kRecordSize = 116;

  RecConfig();
  std::string GetAll(bool defaults) override;
  // The block values come from the element that "curCh" of the first element
  // names.
  int SetAll(const ParamText& text) override;

 private:
  std::array<uint8_t, kBlockSize> m_block{};
  RecordList m_records;
};
