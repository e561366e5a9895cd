// Names and status of the analog channels of a recorder (parameter type 597);
// a set writes the status alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "base/record_list.h"
#include "params/core/param_base.h"

class AnalogCh : public CParamBase {
 public:
  static constexpr uint32_t kPageCode = 597;
  static constexpr uint32_t kRecordSize = 96;

  AnalogCh();
  std::string GetAll(bool defaults) override;
  int SetAll(const ParamText& text) override;

 private:
  // "AnalogChNum" of the connection's device information, read at every
  // operation; only the channels below it are shown and written.
  size_t AnalogChannels() const;

  RecordList m_records;
};
