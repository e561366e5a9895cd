// The serial PTZ line of each channel and its cruise tours (parameter type
// 510, one record per channel).
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "base/record_list.h"
#include "params/core/param_base.h"

class SysParamPTZ : public CParamBase {
 public:
  static constexpr uint32_t kPageCode = 510;
  static constexpr uint32_t kRecordSize = 1300;
  // A set that would give two enabled analog channels one address.
  static constexpr int kDuplicateAddress = 5;

  SysParamPTZ();

  std::string GetAll(bool defaults) override;
  int SetAll(const ParamText& text) override;
  std::string GetChannel(int channel) override;
  int SetChannel(int channel, const ParamText& text) override;

 private:
  static void OnPtzChannelRecord(const void* record, void* user);
  bool HasDuplicateAddress() const;

  RecordList m_records;
  // The record of the last one-channel get, whose tours a one-channel set edits.
  std::array<uint8_t, kRecordSize> m_channel{};
  bool m_channelLoaded = false;
};
