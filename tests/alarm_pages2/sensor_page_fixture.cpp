/*
 * Registers a simulated alarm device built from a Device description and connects the code under
 * test to it. StartDevice turns the device's record sets and blocks into a JSON profile keyed by
 * type and adds it through the test control. It then logs in at the same address and port and
 * builds a CDeviceConnection and a ParamManager on that login. LastSetBlock reads back the block
 * of the latest parameter set of one type, so tests can check what was written.
 */
#include "tests/alarm_pages2/sensor_page_fixture.h"

#include <json/json.h>

#include <string>
#include <vector>

#include "platform/daded/DaDedTestControl.h"

namespace alarm_test {
namespace {

// The fixture's Stored() and SetCount() read the device by this name.
constexpr char kProfile[] = "alarmdev";
constexpr char kAddress[] = "127.0.0.7";
constexpr uint32_t kPort = 9200;

// Each byte becomes two lowercase hex digits, high nibble first, so {0x1F, 0x00} gives "1f00".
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

}  // namespace

void SensorPageTest::StartDevice(const Device& device) {
  Json::Value profile(Json::objectValue);
  profile["name"] = kProfile;
  profile["address"] = kAddress;
  profile["port"] = kPort;
  profile["userName"] = "u";
  profile["password"] = "p";
  profile["deviceInfo"]["ChannelNum"] = 8;
  profile["deviceInfo"]["AlarmOutNum"] = device.alarmOutputs;
  profile["deviceInfo"]["HighType"] = device.highType;
  // Each record type becomes a decimal key under "params", e.g. type 12 fills params["12"]; a type
  // that also has a block shares that key with it.
  for (const auto& [type, set] : device.records) {
    Json::Value& t = profile["params"][std::to_string(type)];
    t["items"] = HexItems(set.current);
    if (!set.defaults.empty()) t["defaults"]["items"] = HexItems(set.defaults);
  }
  for (const auto& [type, block] : device.blocks) {
    profile["params"][std::to_string(type)]["block"] = Hex(block);
  }
  char error[256] = {};
  ASSERT_EQ(DaDedTestAddProfile(Compact(profile).c_str(), error, sizeof error), 1) << error;
  ASSERT_TRUE(login.Start(kAddress, kPort, "u", "p"));

  connection = std::make_shared<CDeviceConnection>(kAddress, kPort, "u", "p", 1, 0, -1);
  connection->SetLoginHandle(login.Handle());
  DeviceInfoRecord info{};
  ASSERT_NE(DaDedGetDevInfo(login.Handle(), &info, sizeof info), 0);
  ASSERT_EQ(info.alarmOutNum, device.alarmOutputs);
  connection->SetDeviceInfo(info);
  manager = std::make_unique<ParamManager>();
  manager->SetCurrentConnection(connection);
}

bool SensorPageTest::LastSetBlock(int type, Bytes& block) {
  DaDedTestParamRecords info{};
  // The first call passes no buffer and only learns whether a set of this type was recorded, and
  // its blockSize; the second call copies the block into a buffer of that size.
  if (DaDedTestLastParamSet(type, &info, nullptr, 0, nullptr, 0) != 1) return false;
  block.assign(info.blockSize, 0);
  DaDedTestLastParamSet(type, &info, block.data(), static_cast<unsigned>(block.size()), nullptr, 0);
  return true;
}

}  // namespace alarm_test
