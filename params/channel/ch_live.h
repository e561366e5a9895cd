// On-screen texts of every channel (parameter type 573): names, date and
// time with their formats and places, two blocks of rows and the colours.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "base/record_list.h"
#include "params/core/param_base.h"

class ChLive : public CParamBase {
 public:
  static constexpr uint32_t kPageCode = 573;
  static constexpr uint32_t kRecordSize = 1696;

  ChLive();
  std::string GetAll(bool defaults) override;
  std::string GetChannel(int channel) override;
  int SetAll(const ParamText& text) override;

 private:
  // Devices of class 6 keep one preview-time switch for all channels, held
  // by channel 0.
  bool SharesPreviewTime() const;
  // Appends cached record i as its answered object.
  bool AppendRecordText(size_t i, std::string& out);

  RecordList m_records;
};
