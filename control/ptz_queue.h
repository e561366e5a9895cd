// The control's PTZ command queue; its worker is built with the PTZ commands.
#pragma once

#include <json/value.h>

#include <cstdint>
#include <string>

class CKyVideoCtrl;

class PtzQueue {
 public:
  // {"Code":3,"Data":"null"} while no connection can be named.
  std::u16string PostCommand(const Json::Value& data, int32_t subType);
};

// MainType 30.
std::u16string PtzRequest(int32_t subType, CKyVideoCtrl* control, const Json::Value& data);
