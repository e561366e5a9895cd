/*
 * Builds a device profile as JSON from each parameter type's block and item records, written as
 * hex, then registers it with the simulated device layer, logs in and hands a connection with the
 * device's info to a fresh ParamManager. Get and Set drive pages through that manager. LastSet and
 * SetCount read back what the simulated device received. SetUp must reset and init the layer
 * before StartDevice runs, and TearDown drops the manager and connection before releasing it.
 */
#include "tests/record_pages/record_page_fixture.h"

#include <json/json.h>

#include "platform/daded/DaDedTestControl.h"

namespace rec_test {
namespace {

constexpr char kProfile[] = "recdev";
constexpr char kAddress[] = "127.0.0.9";
constexpr uint32_t kPort = 9400;

// Each byte becomes two lowercase digits, high nibble first; {0x1F, 0xA0} gives "1fa0".
std::string Hex(const Bytes& bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  for (uint8_t b : bytes) {
    out += kDigits[b >> 4];
    out += kDigits[b & 15];
  }
  return out;
}

}  // namespace

// Appends whole copies until at least `length` characters, then cuts; ("ab", 5) gives "ababa", and
// length 0 gives "".
std::string Repeat(const std::string& text, size_t length) {
  std::string out;
  while (out.size() < length) out += text;
  return out.substr(0, length);
}

// Two days {lo:1, hi:2} and {lo:3, hi:4} give "1/2 3/4"; an empty array gives "".
std::string Days(const Json::Value& nested, const char* lo, const char* hi) {
  std::string out;
  for (const Json::Value& day : nested) {
    if (!out.empty()) out += " ";
    out += std::to_string(day[lo].asUInt()) + "/" + std::to_string(day[hi].asUInt());
  }
  return out;
}

// Every day is the same object; days of zero or less give an empty array.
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

void RecordPageTest::SetUp() {
  DaDedTestReset();
  ASSERT_NE(DaDedInit(), 0);
}

void RecordPageTest::TearDown() {
  // Both owners go before DaDedRelease, so neither outlives the simulated device layer.
  manager.reset();
  connection.reset();
  DaDedRelease();
}

void RecordPageTest::StartDevice(const std::map<int, TypeData>& records, int deviceClass,
                                 uint8_t uiType) {
  Json::Value profile(Json::objectValue);
  profile["name"] = kProfile;
  profile["address"] = kAddress;
  profile["port"] = kPort;
  profile["userName"] = "u";
  profile["password"] = "p";
  profile["deviceInfo"]["ChannelNum"] = 8;
  // The class sits in the upper byte; class 6 gives 1536, which the check on DeviceClass below
  // expects to read back as 6.
  profile["deviceInfo"]["HighType"] = deviceClass << 8;
  profile["deviceInfo"]["UiType"] = uiType;
  for (const auto& [type, data] : records) {
    Json::Value& t = profile["params"][std::to_string(type)];
    // Empty blocks and item lists are left out of the profile, and "defaults" appears only when a
    // default record exists.
    if (!data.block.empty()) t["block"] = Hex(data.block);
    if (!data.items.empty()) {
      t["items"] = Json::Value(Json::arrayValue);
      for (const Bytes& r : data.items) t["items"].append(Hex(r));
    }
    if (!data.defaultBlock.empty()) t["defaults"]["block"] = Hex(data.defaultBlock);
    for (const Bytes& r : data.defaultItems) t["defaults"]["items"].append(Hex(r));
  }
  char error[256] = {};
  // On failure the layer's message in `error` is streamed into the assertion.
  ASSERT_EQ(DaDedTestAddProfile(Compact(profile).c_str(), error, sizeof error), 1) << error;
  ASSERT_TRUE(login.Start(kAddress, kPort, "u", "p"));
  // The connection gets the login's handle and the device info before the manager is pointed at
  // it.
  connection = std::make_shared<CDeviceConnection>(kAddress, kPort, "u", "p", 1, 0, -1);
  connection->SetLoginHandle(login.Handle());
  DeviceInfoRecord info{};
  ASSERT_NE(DaDedGetDevInfo(login.Handle(), &info, sizeof info), 0);
  connection->SetDeviceInfo(info);
  ASSERT_EQ(connection->DeviceClass(), deviceClass);
  manager = std::make_unique<ParamManager>();
  manager->SetCurrentConnection(connection);
}

std::string RecordPageTest::Get(uint32_t page, int operation) {
  // "null\n" is passed to RunGet as the request text.
  return manager->RunGet(page, operation, "null\n");
}

Json::Value RecordPageTest::GetJson(uint32_t page, int operation) {
  const std::string text = Get(page, operation);
  // "err" fails the test but is still parsed, so the caller always gets a value.
  EXPECT_NE(text, "err");
  return Parse(text);
}

int RecordPageTest::Set(uint32_t page, const std::string& text) {
  return manager->RunSetResult(page, 2000, text);
}

Sent RecordPageTest::LastSet(int type) {
  DaDedTestParamRecords info{};
  // The first call passes no buffers and only fills the sizes; without a recorded set an empty
  // Sent comes back.
  if (DaDedTestLastParamSet(type, &info, nullptr, 0, nullptr, 0) != 1) return {};
  Sent sent;
  sent.block.resize(info.blockSize);
  // Widening to size_t keeps itemSize * itemCount from being computed in 32 bits.
  Bytes all(size_t{info.itemSize} * info.itemCount);
  DaDedTestLastParamSet(type, &info, sent.block.data(), static_cast<unsigned>(sent.block.size()),
                        all.data(), static_cast<unsigned>(all.size()));
  // Slices the flat buffer; itemSize 4 and itemCount 3 give items [0,4), [4,8), [8,12).
  for (uint32_t i = 0; i < info.itemCount; ++i) {
    sent.items.emplace_back(all.begin() + i * info.itemSize,
                            all.begin() + (i + 1) * info.itemSize);
  }
  return sent;
}

uint32_t RecordPageTest::SetCount(int type) {
  DaDedTestParamRecords info{};
  // Reads the profile's count of sets for this type; 0 when the lookup fails.
  if (DaDedTestGetParamRecords(kProfile, type, 0, &info, nullptr, 0, nullptr, 0) != 1) return 0;
  return info.setCount;
}

}  // namespace rec_test
