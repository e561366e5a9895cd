// What the device does when one of its sensor inputs fires, in the newer
// form (page and parameter type 808): each record carries three linkage
// blocks with their PTZ linkage tables, and the page shows every block as an
// object of its own: block 0 of every record, then block 1, then block 2.
#pragma once

#include <cstdint>
#include <string>

#include "base/record_list.h"
#include "params/core/param_base.h"

class AlarmNewIO : public CParamBase {
 public:
  static constexpr uint32_t kPageCode = 808;
  static constexpr uint32_t kRecordSize = 3632;
  static constexpr uint32_t kBlocks = 3;

  AlarmNewIO();
  std::string GetAll(bool defaults) override;
  int SetAll(const ParamText& text) override;

 private:
  RecordList m_records;
};
