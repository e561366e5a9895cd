// Camera image settings of every channel (parameter type 587), and the three
// image profiles with their mode per channel (type 712).
#pragma once

#include <cstdint>
#include <string>

#include "base/record_list.h"
#include "params/core/param_base.h"

class ImgCtrl : public CParamBase {
 public:
  static constexpr uint32_t kPageCode = 587;
  static constexpr uint32_t kRecordSize = 104;
  static constexpr int32_t kProfileType = 712;
  static constexpr uint32_t kProfileRecordSize = 336;

  ImgCtrl();

  std::string GetAll(bool defaults) override;
  std::string GetByJson(const ParamText& text) override;
  std::string GetChannel(int channel) override;
  int SetAll(const ParamText& text) override;

 private:
  RecordList m_records;   // type 587
  RecordList m_profiles;  // type 712
};
