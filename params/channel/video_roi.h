// Region-of-interest encoding (parameter type 591): per record a stream type,
// a maximum frame rate and eight regions. Answers {"data": [...]}.
#pragma once

#include <cstdint>
#include <string>

#include "base/record_list.h"
#include "params/core/param_base.h"

class VideoRoi : public CParamBase {
 public:
  static constexpr uint32_t kPageCode = 591;
  static constexpr uint32_t kRecordSize = 208;

  VideoRoi();
  // Channels 0 to 2, current values; "err" also when no record arrives.
  std::string GetAll(bool defaults) override;
  // Runs over the cached records: a record without its "data" element is
  // written as zeros.
  int SetAll(const ParamText& text) override;

 private:
  RecordList m_records;
};
