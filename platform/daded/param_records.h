// The parameter records of one simulated device: per parameter type a block
// and a list of item records, current values and factory defaults apart.
// Read from the profile's "params" section (keys in profiles/README.md).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <json/value.h>

namespace daded_standin {

struct ParamRecordSet {
  std::vector<std::uint8_t> block;               // empty: the type has no block
  std::vector<std::vector<std::uint8_t>> items;  // in the device's order (channel i = item i)
};

struct ParamTypeRecords {
  ParamRecordSet current;
  ParamRecordSet defaults;
  std::uint32_t blockSize = 0;  // established record sizes; 0: not yet
  std::uint32_t itemSize = 0;
};

// Records are limited to this size (also the largest size word a set may
// carry).
constexpr std::uint32_t kMaxParamRecordSize = 1u << 20;

// Parses a profile's "params" object (null: no records). False and a message
// on the first error; never throws.
bool ParseParamSection(const Json::Value& params, std::map<std::int32_t, ParamTypeRecords>* out,
                       std::string* error);

}  // namespace daded_standin
