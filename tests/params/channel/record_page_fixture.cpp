/*
 * Helpers for the record-page tests: Days and Nested turn per-day schedule arrays into text and
 * build them, and RecordPageTest starts a simulated device under one profile name and looks up the
 * sets it took by type.
 */
#include "tests/params/channel/record_page_fixture.h"

#include <json/json.h>

namespace rec_test {
namespace {

constexpr char kProfile[] = "recdev";

}  // namespace

std::string Days(const Json::Value& nested, const char* lo, const char* hi) {
  std::string out;
  for (const Json::Value& day : nested) {
    if (!out.empty()) out += " ";
    out += std::to_string(day[lo].asUInt()) + "/" + std::to_string(day[hi].asUInt());
  }
  return out;
}

Json::Value Nested(const char* lo, const char* hi, uint32_t l, uint32_t h, int days) {
  Json::Value out(Json::arrayValue);
  for (int d = 0; d < days; ++d) {
    Json::Value day(Json::objectValue);
    day[lo] = l;
    day[hi] = h;
    out.append(day);
  }
  return out;
}

void RecordPageTest::StartDevice(const std::map<int, TypeData>& records, int deviceClass,
                                 uint8_t uiType) {
  page_test::DeviceProfile profile(kProfile, "127.0.0.9", 9400, 8);
  // The device class is stored shifted left 8 bits in "HighType", so 6 becomes 1536, and the
  // connection must report 6 back.
  profile.deviceInfo["HighType"] = deviceClass << 8;
  profile.deviceInfo["UiType"] = uiType;
  profile.params = records;
  Connect(profile);
  ASSERT_TRUE(connection);
  ASSERT_EQ(connection->DeviceClass(), deviceClass);
}

Sent RecordPageTest::LastSet(int type) {
  Sent sent;
  // When the device took no set of that type, an empty Sent is returned.
  if (!LastSetOf(type, sent)) return {};
  return sent;
}

uint32_t RecordPageTest::SetCount(int type) { return SetCountOf(kProfile, type); }

}  // namespace rec_test
