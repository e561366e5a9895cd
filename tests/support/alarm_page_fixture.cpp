/*
 * Builds the simulated alarm device from per-type record sets and narrows the base fixture's
 * per-profile queries to that one device. Profile lays each type's current and default records
 * into the profile, StartDevice connects to it and checks the output count the connection reports,
 * and the readers report what the device took and holds.
 */
#include "tests/support/alarm_page_fixture.h"

#include <json/json.h>

namespace alarm_test {

// Pads with rest or cuts to count: Numbers({5,7}, 4) is "[5,7,0,0]", Numbers({5,7}, 1) is "[5]",
// and a count of 0 gives "[]".
std::string Numbers(std::vector<long long> given, size_t count, long long rest) {
  std::string out = "[";
  for (size_t i = 0; i < count; ++i) {
    if (i != 0) out += ",";
    out += std::to_string(i < given.size() ? given[i] : rest);
  }
  return out + "]";
}

page_test::DeviceProfile AlarmPageTest::Profile(const std::map<int, TypeRecords>& records,
                                                uint8_t alarmOutputs) {
  page_test::DeviceProfile profile(kProfile, "127.0.0.7", 9200, 8);
  profile.deviceInfo["AlarmOutNum"] = alarmOutputs;
  for (const auto& [type, set] : records) {
    page_test::TypeData& data = profile.params[type];
    data.items = set.current;
    data.defaultItems = set.defaults;
    data.listItems = true;
  }
  return profile;
}

void AlarmPageTest::StartDevice(const std::map<int, TypeRecords>& records, uint8_t alarmOutputs) {
  Connect(Profile(records, alarmOutputs));
  ASSERT_TRUE(connection);
  ASSERT_EQ(connection->DeviceInfo().alarmOutNum, alarmOutputs);
}

void AlarmPageTest::SetAlarmOutputs(uint8_t count) {
  DeviceInfoRecord info = connection->DeviceInfo();
  info.alarmOutNum = count;
  connection->SetDeviceInfo(info);
}

std::vector<Bytes> AlarmPageTest::LastSet(int type) {
  page_test::Sent sent;
  if (!LastSetOf(type, sent)) return {};
  return sent.items;
}

std::vector<Bytes> AlarmPageTest::Stored(int type) { return StoredOf(kProfile, type).items; }

uint32_t AlarmPageTest::SetCount(int type) { return SetCountOf(kProfile, type); }

// Only the keys in editJson replace fields of element i; its other fields keep the values the get
// returned.
int AlarmPageTest::EditAndSet(uint32_t page, size_t i, const std::string& editJson) {
  Json::Value all = GetJson(page);
  const Json::Value edit = Parse(editJson);
  for (const std::string& key : edit.getMemberNames()) {
    all[static_cast<Json::ArrayIndex>(i)][key] = edit[key];
  }
  return Set(page, Compact(all));
}

}  // namespace alarm_test
