// Shared by the device-report tests: records filled with a byte pattern and
// the expected JSON texts kept beside the tests.
#pragma once

#include <json/json.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

namespace report_test {

// Byte i of the record is (i * mul + add) mod 256: every field gets a
// distinct, recognisable value, many 32-bit words with the top bit set.
template <class Record>
Record Pattern(unsigned mul, unsigned add) {
  Record record;
  auto* bytes = reinterpret_cast<uint8_t*>(&record);
  for (size_t i = 0; i < sizeof record; ++i) bytes[i] = static_cast<uint8_t>(i * mul + add);
  return record;
}

inline void Put(void* record, size_t offset, const void* bytes, size_t size) {
  std::memcpy(static_cast<uint8_t*>(record) + offset, bytes, size);
}

inline std::string Write(const Json::Value& value) { return Json::FastWriter().write(value); }

// The golden file's JSON, written the same compact way.
inline std::string Golden(const std::string& name) {
  std::ifstream in(std::string(KY_SOURCE_DIR) + "/tests/control/data/" + name);
  std::stringstream text;
  text << in.rdbuf();
  Json::Value root;
  if (!Json::Reader().parse(text.str(), root)) return "unreadable " + name;
  return Write(root);
}

}  // namespace report_test
