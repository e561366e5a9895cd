// The intelligent record schedule of every channel, from the record of
// parameter type 520, in the slot table that the device keeps it in.
#pragma once

#include <cstdint>
#include <string>

#include "base/record_list.h"
#include "params/core/param_base.h"

class IntelligentPlan : public CParamBase {
 public:
  static constexpr uint32_t kPageCode = 522;

  IntelligentPlan();
  std::string GetAll(bool defaults) override;
  int SetAll(const ParamText& text) override;

 private:
  // Bit 3 of the slot bytes on some devices, else bit 0 of the slot words.
  bool InSlotBytes() const;

  RecordList m_records;
};
