// FTP upload (parameter type 549): servers and login, upload path, the
// certificate and key for encrypted transfer, picture and video options, and
// one per-channel request mask.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "params/core/param_base.h"

class FTP : public CParamBase {
 public:
  static constexpr uint32_t kPageCode = 549;
  static constexpr uint32_t kRecordSize = 8800;
  static constexpr uint32_t kChannelRecordSize = 12;

  FTP();

  std::string GetAll(bool defaults) override;
  int SetAll(const ParamText& text) override;

 private:
  std::vector<uint8_t> m_record;
  uint8_t m_channel[kChannelRecordSize] = {};
  bool m_loaded = false;          // the last get succeeded
  bool m_channelArrived = false;  // a channel record came with it
};
