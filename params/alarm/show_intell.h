// Display options of the device's analytics functions for every channel
// (parameter type 708). Read only: a set keeps the base answer and sends
// nothing.
#pragma once

#include <cstdint>
#include <string>

#include "base/record_list.h"
#include "params/core/param_base.h"

class ShowIntell : public CParamBase {
 public:
  static constexpr uint32_t kPageCode = 708;
  static constexpr uint32_t kRecordSize = 288;

  ShowIntell();
  // The current values, also for a defaults request.
  std::string GetAll(bool defaults) override;

 private:
  RecordList m_records;
};
