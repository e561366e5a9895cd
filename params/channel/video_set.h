// Picture colour settings of every channel (parameter type 508): the whole
// list, or one channel at a time where a set changes the one value that its
// "key" names. The one-channel operations also read and set the local
// player's volume.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "params/core/table_page.h"

class VideoSet : public TablePage {
 public:
  static constexpr uint32_t kPageCode = 508;
  static constexpr uint32_t kRecordSize = 96;

  VideoSet();

  std::string GetChannel(int channel) override;
  int SetChannel(int channel, const ParamText& text) override;

 private:
  // The record of the last one-channel get, edited by the one-channel sets
  // that follow it.
  std::array<uint8_t, kRecordSize> m_channelRecord{};
  bool m_haveChannelRecord = false;
};
