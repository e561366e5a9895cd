/*
 * Supports alarm-page tests against the simulated device. A test builds byte records with Rec and
 * hands them, per parameter type, to StartDevice. StartDevice writes them hex-encoded into a
 * profile, logs in and points a fresh ParamManager at a connection. Get, Set and EditAndSet drive
 * pages through the manager, while LastSet, Stored and SetCount read back what the simulator took.
 * SetUp resets and starts the simulator, and TearDown drops the manager and connection before
 * releasing it.
 */
#include "tests/alarm_pages/alarm_page_fixture.h"

#include <json/json.h>

#include <cstring>

#include "params/core/param_json.h"
#include "platform/daded/DaDedTestControl.h"

namespace alarm_test {
namespace {

constexpr char kProfile[] = "alarmdev";
constexpr char kAddress[] = "127.0.0.7";
constexpr uint32_t kPort = 9200;

// Two lowercase hex digits per byte, high nibble first: {0x1f, 0xa0} gives "1fa0".
std::string Hex(const Bytes& bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  for (uint8_t b : bytes) {
    out += kDigits[b >> 4];
    out += kDigits[b & 15];
  }
  return out;
}

Json::Value HexItems(const std::vector<Bytes>& records) {
  Json::Value items(Json::arrayValue);
  for (const Bytes& r : records) items.append(Hex(r));
  return items;
}

// Cuts the flat buffer into itemCount records of itemSize bytes each: 3 records of 8 bytes take
// bytes 0-7, 8-15 and 16-23.
std::vector<Bytes> Split(const DaDedTestParamRecords& info, const Bytes& all) {
  std::vector<Bytes> out;
  for (uint32_t i = 0; i < info.itemCount; ++i) {
    out.emplace_back(all.begin() + i * info.itemSize, all.begin() + (i + 1) * info.itemSize);
  }
  return out;
}

}  // namespace

// Every record starts with its own size as a little-endian 32-bit word, written over the fill: a
// 12-byte record begins 0c 00 00 00.
Rec::Rec(size_t size, uint8_t fill) : m_bytes(size, fill) {
  U32(0, static_cast<uint32_t>(size));
}

Rec& Rec::U8(size_t at, uint8_t v) {
  // at() throws on an offset past the record's end, so a wrong offset fails the test instead of
  // writing beyond it.
  m_bytes.at(at) = v;
  return *this;
}

// Low byte first: U16(4, 0x1234) stores 0x34 at 4 and 0x12 at 5.
Rec& Rec::U16(size_t at, uint16_t v) {
  U8(at, static_cast<uint8_t>(v));
  return U8(at + 1, static_cast<uint8_t>(v >> 8));
}

Rec& Rec::U32(size_t at, uint32_t v) {
  U16(at, static_cast<uint16_t>(v));
  return U16(at + 2, static_cast<uint16_t>(v >> 16));
}

Rec& Rec::Fill(size_t at, size_t count, uint8_t v) {
  for (size_t i = 0; i < count; ++i) U8(at + i, v);
  return *this;
}

Rec& Rec::Cells(size_t table, int day, int first, int last, uint8_t v) {
  // Each day takes 48 one-byte cells, so cell 5 of day 2 lies at table + 101.
  for (int k = first; k <= last; ++k) U8(table + static_cast<size_t>(day * 48 + k), v);
  return *this;
}

uint32_t Le32(const Bytes& r, size_t at) {
  uint32_t v = 0;
  std::memcpy(&v, r.data() + at, 4);
  return v;
}

uint16_t Le16(const Bytes& r, size_t at) {
  uint16_t v = 0;
  std::memcpy(&v, r.data() + at, 2);
  return v;
}

std::string Numbers(std::vector<long long> given, size_t count, long long rest) {
  std::string out = "[";
  for (size_t i = 0; i < count; ++i) {
    if (i != 0) out += ",";
    // Numbers({3, 4}, 4) gives "[3,4,0,0]"; given values beyond count are dropped.
    out += std::to_string(i < given.size() ? given[i] : rest);
  }
  return out + "]";
}

std::string Compact(const Json::Value& value) {
  Json::StreamWriterBuilder builder;
  builder["indentation"] = "";
  return Json::writeString(builder, value);
}

Json::Value Parse(const std::string& text) {
  Json::Value value;
  EXPECT_TRUE(ParseParamJson(text, value)) << text;
  return value;
}

void AlarmPageTest::SetUp() {
  DaDedTestReset();
  ASSERT_NE(DaDedInit(), 0);
}

void AlarmPageTest::TearDown() {
  // The manager and connection go before the simulator is released, since the connection holds its
  // login handle.
  manager.reset();
  connection.reset();
  DaDedRelease();
}

void AlarmPageTest::StartDevice(const std::map<int, TypeRecords>& records, uint8_t alarmOutputs) {
  Json::Value profile(Json::objectValue);
  profile["name"] = kProfile;
  profile["address"] = kAddress;
  profile["port"] = kPort;
  profile["userName"] = "u";
  profile["password"] = "p";
  profile["deviceInfo"]["ChannelNum"] = 8;
  profile["deviceInfo"]["AlarmOutNum"] = alarmOutputs;
  for (const auto& [type, set] : records) {
    Json::Value& t = profile["params"][std::to_string(type)];
    t["items"] = HexItems(set.current);
    if (!set.defaults.empty()) t["defaults"]["items"] = HexItems(set.defaults);
  }
  char error[256] = {};
  ASSERT_EQ(DaDedTestAddProfile(Compact(profile).c_str(), error, sizeof error), 1) << error;
  ASSERT_TRUE(login.Start(kAddress, kPort, "u", "p"));

  connection = std::make_shared<CDeviceConnection>(kAddress, kPort, "u", "p", 1, 0, -1);
  connection->SetLoginHandle(login.Handle());
  DeviceInfoRecord info{};
  ASSERT_NE(DaDedGetDevInfo(login.Handle(), &info, sizeof info), 0);
  ASSERT_EQ(info.alarmOutNum, alarmOutputs);
  connection->SetDeviceInfo(info);
  manager = std::make_unique<ParamManager>();
  manager->SetCurrentConnection(connection);
}

void AlarmPageTest::SetAlarmOutputs(uint8_t count) {
  DeviceInfoRecord info = connection->DeviceInfo();
  info.alarmOutNum = count;
  connection->SetDeviceInfo(info);
}

std::string AlarmPageTest::Get(uint32_t page, int operation) {
  return manager->RunGet(page, operation, "null\n");
}

Json::Value AlarmPageTest::GetJson(uint32_t page, int operation) {
  const std::string text = Get(page, operation);
  EXPECT_NE(text, "err");
  return Parse(text);
}

int AlarmPageTest::Set(uint32_t page, const std::string& text, int operation) {
  return manager->RunSetResult(page, operation, text);
}

std::vector<Bytes> AlarmPageTest::LastSet(int type) {
  DaDedTestParamRecords info{};
  // The first call, with no buffer, only fills info with the record size and count; the second
  // copies the records into a buffer sized from those.
  if (DaDedTestLastParamSet(type, &info, nullptr, 0, nullptr, 0) != 1) return {};
  Bytes all(size_t{info.itemSize} * info.itemCount);
  DaDedTestLastParamSet(type, &info, nullptr, 0, all.data(), static_cast<unsigned>(all.size()));
  return Split(info, all);
}

std::vector<Bytes> AlarmPageTest::Stored(int type) {
  DaDedTestParamRecords info{};
  if (DaDedTestGetParamRecords(kProfile, type, 0, &info, nullptr, 0, nullptr, 0) != 1) return {};
  Bytes all(size_t{info.itemSize} * info.itemCount);
  DaDedTestGetParamRecords(kProfile, type, 0, &info, nullptr, 0, all.data(),
                           static_cast<unsigned>(all.size()));
  return Split(info, all);
}

uint32_t AlarmPageTest::SetCount(int type) {
  DaDedTestParamRecords info{};
  // 0 also when the simulator holds no records of this type.
  if (DaDedTestGetParamRecords(kProfile, type, 0, &info, nullptr, 0, nullptr, 0) != 1) return 0;
  return info.setCount;
}

int AlarmPageTest::EditAndSet(uint32_t page, size_t i, const std::string& editJson) {
  Json::Value all = GetJson(page);
  const Json::Value edit = Parse(editJson);
  for (const std::string& key : edit.getMemberNames()) {
    // Only the keys in the edit are replaced; the element's other members are sent back as the get
    // gave them.
    all[static_cast<Json::ArrayIndex>(i)][key] = edit[key];
  }
  return Set(page, Compact(all));
}

}  // namespace alarm_test
