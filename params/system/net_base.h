// Basic network settings (parameter type 511) together with the IPv6
// addressing (600) and the RTSP port (548), served as one object.
#pragma once

#include <cstdint>
#include <string>

#include "params/core/param_base.h"

class NetBase : public CParamBase {
 public:
  static constexpr uint32_t kPageCode = 511;
  static constexpr int32_t kIpv6Type = 600;
  static constexpr int32_t kRtspType = 548;
  static constexpr uint32_t kRecordSize = 424;
  static constexpr uint32_t kIpv6Size = 136;
  static constexpr uint32_t kRtspSize = 84;

  std::string GetAll(bool defaults) override;
  int SetAll(const ParamText& text) override;

 private:
  uint8_t m_netBase[kRecordSize] = {};
  uint8_t m_ipv6[kIpv6Size] = {};
  uint8_t m_rtsp[kRtspSize] = {};
  bool m_loaded = false;      // the 511 record holds device values
  bool m_rtspLoaded = false;  // so does the RTSP record
};
