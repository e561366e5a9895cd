// Record schedule of every channel (parameter type 520): the smart schedule,
// the sub-stream hours and the weekly normal, motion, alarm, PIR and
// intelligent schedules.
#pragma once

#include <cstdint>
#include <string>

#include "base/record_list.h"
#include "params/core/param_base.h"

class RecPlan : public CParamBase {
 public:
  static constexpr uint32_t kPageCode = 520;

  RecPlan();
  std::string GetAll(bool defaults) override;
  int SetAll(const ParamText& text) override;

  // Set once a get met a record with the smart schedule on; never cleared,
  // whatever device the page serves afterwards.
  bool SmartFlag() const { return m_smart != 0; }

 private:
  RecordList m_records;
  uint8_t m_smart = 0;
};
