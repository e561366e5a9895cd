// The device-information record comes from the profile, byte for byte where
// the control reads it.
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include <json/reader.h>
#include <json/value.h>

#include "tests/platform/daded/daded_test_support.h"

namespace daded_test {
namespace {

// A parse failure is reported as a non-fatal expectation, with the reader's errors attached.
// Whatever value the reader left is returned anyway.
Json::Value ParseJson(const std::string& text) {
  Json::CharReaderBuilder builder;
  Json::Value value;
  std::string errors;
  std::istringstream in(text);
  EXPECT_TRUE(Json::parseFromStream(builder, in, &value, &errors)) << errors;
  return value;
}

class DeviceInfo : public DaDedTest {
 protected:
  // Logs in and reads the record; the handle stays open until TearDown.
  DaDedDeviceInfoRecord LoginAndRead(const LoginFields& fields = {}) {
    const DaDedHandle handle = Login(&rec, fields);
    EXPECT_TRUE(rec.WaitStatuses(1));
    EXPECT_EQ(rec.Statuses().at(0), DADED_STATUS_LOGGED_IN);
    DaDedDeviceInfoRecord info;
    // Fills the record with 0xAB first. Any byte the library leaves untouched then shows as 0xAB
    // instead of an accidental zero.
    std::memset(&info, 0xAB, sizeof info);
    EXPECT_EQ(DaDedGetDevInfo(handle, &info, sizeof info), 1);
    return info;
  }
};

// The first call, with no buffer, gives the length. The second call allows size+1 so the
// terminator fits in the std::string's own slot. Comparing parsed values ignores whitespace and
// key order.
TEST_F(DeviceInfo, DefaultProfileIsTheDocumentedFile) {
  std::ifstream in(std::string(KY_SOURCE_DIR) + "/platform/daded/profiles/default.json");
  ASSERT_TRUE(in);
  std::stringstream file;
  file << in.rdbuf();
  std::string builtIn(static_cast<std::size_t>(DaDedTestGetProfileJson("default", nullptr, 0)),
                      '\0');
  ASSERT_FALSE(builtIn.empty());
  DaDedTestGetProfileJson("default", builtIn.data(), static_cast<unsigned>(builtIn.size() + 1));
  EXPECT_EQ(ParseJson(builtIn), ParseJson(file.str()));
}

// Each expected value comes from the built-in default profile; reserved504[0] being 0 shows the
// record was zeroed over the 0xAB fill.
TEST_F(DeviceInfo, DefaultDeviceIsAnAnalyticsRecorderOfClassSix) {
  const DaDedDeviceInfoRecord info = LoginAndRead();
  EXPECT_EQ(DADED_DEVICE_CLASS(info.highType), 6);
  EXPECT_EQ(info.channelNum, 8);
  EXPECT_EQ(info.analogChNum, 4);
  EXPECT_EQ(info.alarmOutNum, 2);
  EXPECT_NE(info.flags230 & DADED_INFO_230_INTELLIGENT_ANALYSIS, 0);
  EXPECT_NE(info.flags247 & DADED_INFO_247_GET_ALARM_CHNS, 0);
  EXPECT_EQ(info.userKey, 0x12345678u);
  EXPECT_STREQ(info.deviceName, "KySim NVR");
  EXPECT_EQ(info.maxZoomPosition, 3000u);
  EXPECT_EQ(info.previewChannelEx[0], 255u);
  EXPECT_EQ(info.reserved504[0], 0);  // untouched bytes are zero, not left over
}

TEST_F(DeviceInfo, ProfileKeysLandAtTheirOffsetsAndBits) {
  char error[256] = {};
  ASSERT_EQ(DaDedTestAddProfile(R"({"name":"bits","address":"bits","port":1,"userName":"u",
      "password":"p","deviceInfo":{"HighType":"0x4B790305","LowType":33685765,
      "PasswordSwitch":3,"NvrFlag":3,"ZeroChFlag":1,"GetAlarmChns":1,"eSATAEnabled":15,
      "CloudSGSerSwitch":15,"DeviceName":"123456789012345678901234567890123456",
      "UiType":50,"PageControl":16,"UpgradeType":1,"FishEye":{"isFishEye":1,"fishEyeflag":2},
      "ControlBit2":4294967295}})",
                                error, sizeof error),
            1)
      << error;
  // The login must use the profile's own address, port, user and password.
  const DaDedDeviceInfoRecord info = LoginAndRead({"bits", 1, "u", "p"});
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(&info);
  EXPECT_EQ(DADED_DEVICE_CLASS(info.highType), 3);
  // LowType was given in decimal: 33685765 is 0x02020105. HighType was given as a hex string.
  EXPECT_EQ(info.lowType, 0x02020105u);
  EXPECT_EQ(bytes[232], 0x3C);
  EXPECT_EQ(bytes[247], 0xF6);
  EXPECT_EQ(bytes[230], 0x1E);
  // The 36 characters fill deviceName exactly, with no terminator. Byte 80, the first byte after
  // the field, must still be 0 despite the 0xAB fill.
  EXPECT_EQ(std::string(info.deviceName, sizeof info.deviceName),
            "123456789012345678901234567890123456");  // fills the field, no terminator
  EXPECT_EQ(bytes[80], 0);                            // the next field starts clean
  EXPECT_EQ(info.uiType, 50);
  EXPECT_EQ(info.pageControl, 16u);
  EXPECT_EQ(bytes[420], 1);
  EXPECT_EQ(bytes[424], 2);
  EXPECT_EQ(info.controlBit2, 0xFFFFFFFFu);
}

TEST_F(DeviceInfo, ShortBufferGetsOnlyItsSize) {
  const DaDedHandle handle = Login(&rec);
  ASSERT_TRUE(rec.WaitStatuses(1));
  std::uint8_t buffer[200];
  std::memset(buffer, 0xAB, sizeof buffer);
  // A size of 120 must limit the write. Bytes 0 to 119 are written, and byte 120 keeps its 0xAB
  // even though the buffer holds 200 bytes.
  ASSERT_EQ(DaDedGetDevInfo(handle, reinterpret_cast<DaDedDeviceInfoRecord*>(buffer), 120), 1);
  EXPECT_EQ(buffer[119], 0);     // last byte of DeviceID, inside
  EXPECT_EQ(buffer[120], 0xAB);  // outside the given size
}

struct BadProfile {
  const char* json;
  const char* messagePart;
};

TEST_F(DeviceInfo, BadProfilesAreRefusedWithTheReason) {
  // Each case must be refused with 0, and its error text must contain the given part. The cases
  // cover an unknown key, values out of range (ChannelNum 256, NvrFlag 4, port 70000), a
  // 25-character ProductName, an unknown nested key named by its path, a time that is not a
  // number, two channels for one, a missing password and truncated JSON.
  const BadProfile cases[] = {
      {R"({"address":"a","port":1,"userName":"u","password":"p","color":1})", "color"},
      {R"({"address":"a","port":1,"userName":"u","password":"p","deviceInfo":{"ChannelNum":256}})",
       "ChannelNum"},
      {R"({"address":"a","port":1,"userName":"u","password":"p","deviceInfo":{"NvrFlag":4}})",
       "NvrFlag"},
      {R"({"address":"a","port":1,"userName":"u","password":"p",
           "deviceInfo":{"ProductName":"1234567890123456789012345"}})",
       "ProductName"},
      {R"({"address":"a","port":1,"userName":"u","password":"p","deviceInfo":{"FishEye":{"x":1}}})",
       "FishEye.x"},
      {R"({"address":"a","port":1,"userName":"u","password":"p",
           "statusReport":{"AlarmTime":"yesterday"}})",
       "AlarmTime"},
      {R"({"address":"a","port":1,"userName":"u","password":"p",
           "deviceInfo":{"ChannelNum":1},"channels":[{},{}]})",
       "channels"},
      {R"({"address":"a","port":70000,"userName":"u","password":"p"})", "port"},
      {R"({"address":"a","port":1,"userName":"u"})", "password"},
      {R"({"address":)", "JSON"},
  };
  for (const BadProfile& c : cases) {
    char error[256] = {};
    EXPECT_EQ(DaDedTestAddProfile(c.json, error, sizeof error), 0) << c.json;
    EXPECT_NE(std::string(error).find(c.messagePart), std::string::npos) << error;
  }
}

}  // namespace
}  // namespace daded_test
