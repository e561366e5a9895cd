// IPv4 address filter (parameter type 547): a switch and the device's list of
// entries, each with its own enable byte. Operation 1200 reads the current
// values.
#pragma once

#include <cstdint>
#include <string>

#include "base/record_list.h"
#include "params/core/channel_mask.h"
#include "params/core/param_base.h"

class IPFilter : public CParamBase {
 public:
  static constexpr uint32_t kPageCode = 547;
  static constexpr uint32_t kBlockSize = 8;
  static constexpr uint32_t kEntrySize = 16;

  IPFilter();

  std::string GetByJson(const ParamText& text) override;
  std::string GetAll(bool defaults) override;
  int SetAll(const ParamText& text) override;

 private:
  std::string Query(const ChannelMask& mask);

  uint8_t m_block[kBlockSize] = {};
  RecordList m_entries{kEntrySize};
};
