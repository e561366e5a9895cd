// One queued parameter request (MainType 33).
#pragma once

#include <cstdint>
#include <string>

struct ParamRequest {
  uint32_t page = 0;      // "Page"
  int32_t type = 0;       // "Type": 0 get, any other value set
  int32_t operation = 0;  // "SubType": the operation code
  std::string text;       // "Param" written compactly with a line feed ("null\n" when absent)
};
