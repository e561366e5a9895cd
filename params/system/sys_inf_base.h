// Device information (parameter type 502, and on request the second record,
// type 803): shown in full; the name, the device number and the P2P switch
// are written back.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "params/core/param_base.h"

class CSysInfBase : public CParamBase {
 public:
  static constexpr uint32_t kPageCode = 502;
  static constexpr uint32_t kRecordSize = 660;
  static constexpr int32_t kExType = 803;
  static constexpr uint32_t kExRecordSize = 200;

  CSysInfBase();

  std::string GetByJson(const ParamText& text) override;
  int SetAll(const ParamText& text) override;

 private:
  std::vector<uint8_t> m_info;
  std::vector<uint8_t> m_infoEx;
  // "bQuerySecondParam" of the last get whose type 502 query succeeded.
  bool m_querySecond = false;
  // Only records a query delivered go back: a zero-filled one would wipe the
  // device's settings.
  bool m_infoLoaded = false;
  bool m_infoExLoaded = false;
};
