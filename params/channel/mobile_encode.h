// Mobile stream encoding of every channel. A device keeps it as the common
// encoding record (parameter type 572) or, when its "PageControl" bit 4 says
// so, as a record with a picture area and resolution (type 704); each get
// picks the type anew and the set uses the type of the last get.
#pragma once

#include <cstdint>
#include <string>

#include "base/record_list.h"
#include "params/core/param_base.h"

class MobileEncode : public CParamBase {
 public:
  static constexpr uint32_t kPageCode = 572;
  static constexpr int32_t kAreaType = 704;
  static constexpr uint32_t kAreaRecordSize = 160;
  static constexpr uint32_t kPageControlAreaBit = 0x10;

  MobileEncode();

  std::string GetAll(bool defaults) override;
  int SetAll(const ParamText& text) override;

 private:
  RecordList m_records;      // type 572
  RecordList m_areaRecords;  // type 704
  int m_areaRecord = 0;      // 1 when the last get used type 704
};
