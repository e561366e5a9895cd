// Quick controls of the live view for one channel at a time (parameter type
// 715): preview audio, flood light, audio alarm, flash light, line-out volume
// and a switch word.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "params/core/param_base.h"

class LiveParam : public CParamBase {
 public:
  static constexpr uint32_t kPageCode = 715;
  static constexpr uint32_t kRecordSize = 64;

  LiveParam() = default;
  std::string GetChannel(int channel) override;
  // Sends the record of the last get with the fields the text names; the
  // bytes it does not write are those of that get, whatever its channel.
  int SetChannel(int channel, const ParamText& text) override;

 private:
  // Item callback: the last delivered record wins.
  static void OnLiveParamRecord(const void* record, void* user);

  std::array<uint8_t, kRecordSize> m_record{};
  bool m_haveRecord = false;  // set by the first successful get
};
