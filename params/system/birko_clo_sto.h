// Cloud drive recording (parameter type 805): one device-wide block (drive,
// token, switches) and one item per channel (what that channel uploads).
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "base/record_list.h"
#include "params/core/param_base.h"

class BirkoCloSto : public CParamBase {
 public:
  static constexpr uint32_t kPageCode = 805;
  static constexpr uint32_t kBlockSize = 196;
  static constexpr uint32_t kItemSize = 164;

  BirkoCloSto();

  std::string GetAll(bool defaults) override;
  int SetAll(const ParamText& text) override;

 private:
  bool RecordToJson(size_t index);

  std::array<uint8_t, kBlockSize> m_block{};
  RecordList m_items;
};
