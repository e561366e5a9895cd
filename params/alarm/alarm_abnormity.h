// What the device does on its exception events (page and parameter type
// 517): exactly five items held in the page, shown with the first and the
// third swapped.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "params/core/param_base.h"

class AlarmAbnormity : public CParamBase {
 public:
  static constexpr uint32_t kPageCode = 517;
  static constexpr uint32_t kItemSize = 128;
  static constexpr uint32_t kItemCount = 5;

  std::string GetAll(bool defaults) override;
  int SetAll(const ParamText& text) override;

 private:
  std::array<uint8_t, kItemSize * kItemCount> m_items{};
  // Until a get succeeded the items hold no device data, and sending them
  // would overwrite the device's settings with zeros.
  bool m_haveDeviceItems = false;
};
