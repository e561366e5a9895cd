// Alarm stream encoding of every channel (parameter type 815) side by side
// with its main stream (type 570): one element per main-stream record, the
// alarm stream under "AlarmStream".
#pragma once

#include <cstdint>
#include <string>

#include "base/record_list.h"
#include "params/core/param_base.h"

class AlarmEncode : public CParamBase {
 public:
  static constexpr uint32_t kPageCode = 815;
  static constexpr int32_t kMainType = 570;

  AlarmEncode();

  std::string GetAll(bool defaults) override;
  int SetAll(const ParamText& text) override;

 private:
  RecordList m_mainRecords;   // type 570
  RecordList m_alarmRecords;  // type 815
};
