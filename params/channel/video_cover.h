// Privacy masks of every channel (parameter type 509): up to eight
// rectangles or a bitmap of blocks, as the channel's mode says.
#pragma once

#include <cstdint>
#include <string>

#include "params/core/list_page_base.h"

class VideoCover : public ListPageBase {
 public:
  static constexpr uint32_t kPageCode = 509;
  static constexpr uint32_t kRecordSize = 204;

  VideoCover();
  std::string GetChannel(int channel) override;
};
