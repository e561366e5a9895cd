// One queued parameter request (MainType 33).
#pragma once

#include <json/value.h>

#include <cstdint>

struct ParamRequest {
  uint32_t page = 0;      // "Page"
  int32_t type = 0;       // "Type": 0 get, any other value set
  int32_t operation = 0;  // "SubType": the operation code
  Json::Value param;      // "Param" as the request's parser left it (null when absent)
};
