// SNMP agent (parameter type 825): ports, versions, communities, the trap
// destination and a read-only and a read-write user.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "params/core/param_base.h"

class SNMP : public CParamBase {
 public:
  static constexpr uint32_t kPageCode = 825;
  static constexpr uint32_t kRecordSize = 296;

  SNMP();

  std::string GetAll(bool defaults) override;
  int SetAll(const ParamText& text) override;

 private:
  std::vector<uint8_t> m_record;
  // Only the record of a successful get goes back: after a failed query it is
  // zero-filled and would wipe the agent's settings.
  bool m_loaded = false;
};
