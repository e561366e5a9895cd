/*
 * Pins DeviceInfoToJson, which turns a raw DeviceInfoRecord into a JSON object. GoldenRecord fills
 * the record with report_test::Pattern bytes, then overwrites texts and flag bytes at fixed byte
 * offsets. The result is compared both with a stored golden file and through selected keys.
 * KeyCount counts nested keys: 108 top-level keys plus the 5 inside FishEye and the 5 inside
 * autoFocus give 118.
 */
#include "base/device_info_json.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/control/records_test_support.h"

namespace {

using report_test::Put;

// The golden record: a byte pattern with texts that stop early, fill their
// field without a zero, or are empty, and the documented bit-byte cases.
DeviceInfoRecord GoldenRecord() {
  auto info = report_test::Pattern<DeviceInfoRecord>(37, 11);
  Put(&info, 8, "V1.2.3", 7);  // the bytes after the zero are pattern bytes
  // This 36-byte text fills its field with no terminating zero. The expected DeviceName shows the
  // converter stops at the field's end instead of reading on into the next field.
  Put(&info, 44, "Full-width-name-of-thirty-six-bytes!", 36);
  // A single zero byte at offset 80 gives the empty text that the test expects for MacAddr.
  Put(&info, 80, "", 1);
  Put(&info, 192, "ProductNameOf24Chars-XYZ", 24);
  const uint8_t right[4] = {0xFF, 0xFF, 0xFF, 0xFF};
  // Four 0xFF bytes make the unsigned value 4294967295. The second test checks that the writer
  // prints it as that number, not as -1.
  Put(&info, 120, right, 4);
  // Bytes 232 and 247 each hold several small flag fields. The second test lists the value
  // expected for each of them.
  reinterpret_cast<uint8_t*>(&info)[232] = 0x3C;
  reinterpret_cast<uint8_t*>(&info)[247] = 0xF6;
  return info;
}

size_t KeyCount(const Json::Value& object) {
  size_t n = 0;
  for (const auto& key : object.getMemberNames()) {
    // A nested object counts as one key plus its own members. Arrays and scalars count as one key
    // each.
    n += object[key].isObject() ? 1 + KeyCount(object[key]) : 1;
  }
  return n;
}

TEST(DeviceInfoToJson, GoldenRecordGivesEveryKeyWithItsValue) {
  const Json::Value object = DeviceInfoToJson(GoldenRecord());
  EXPECT_EQ(report_test::Write(object), report_test::Golden("device_info_golden.json"));
  EXPECT_EQ(KeyCount(object), 118u);
  EXPECT_EQ(object.size(), 108u);
  EXPECT_EQ(object["FishEye"].size(), 5u);
  EXPECT_EQ(object["autoFocus"].size(), 5u);
}

TEST(DeviceInfoToJson, BitBytesTextsAndUnsignedWords) {
  const Json::Value o = DeviceInfoToJson(GoldenRecord());
  // Byte 232 = 0x3C.
  EXPECT_EQ(o["PasswordSwitch"].asUInt(), 3u);
  EXPECT_EQ(o["NvrFlag"].asUInt(), 3u);
  EXPECT_EQ(o["NewAapterQTParamFlag"].asUInt(), 0u);
  EXPECT_EQ(o["PtzSupported"].asUInt(), 0u);
  EXPECT_EQ(o["MaintainUserEnabled"].asUInt(), 0u);
  // Byte 247 = 0xF6.
  EXPECT_EQ(o["ZeroChFlag"].asUInt(), 1u);
  EXPECT_EQ(o["GetAlarmChns"].asUInt(), 1u);
  EXPECT_EQ(o["CoaxialFlag"].asUInt(), 0u);
  EXPECT_EQ(o["eSATAEnabled"].asUInt(), 15u);
  EXPECT_EQ(o["DevVer"].asString(), "V1.2.3");
  EXPECT_EQ(o["DeviceName"].asString(), "Full-width-name-of-thirty-six-bytes!");
  EXPECT_EQ(o["MacAddr"].asString(), "");
  EXPECT_EQ(o["ProductName"].asString(), "ProductNameOf24Chars-XYZ");
  EXPECT_NE(report_test::Write(o).find("\"UserSetRight\":4294967295"), std::string::npos);
}

TEST(DeviceInfoToJson, ZeroRecordGivesZerosEmptyTextsAndEightElementArrays) {
  const Json::Value o = DeviceInfoToJson(DeviceInfoRecord{});
  EXPECT_EQ(KeyCount(o), 118u);
  for (const char* list :
       {"PreviewChannel_EX", "PlayBackChannel_EX", "BackupChannel_EX", "PtzControlChannel_Ex"}) {
    ASSERT_TRUE(o[list].isArray()) << list;
    EXPECT_EQ(o[list].size(), 8u) << list;
  }
  // On a zero record, every text must be empty, every scalar zero, and every element of an array
  // or nested object zero.
  for (const auto& key : o.getMemberNames()) {
    const Json::Value& v = o[key];
    if (v.isString()) {
      EXPECT_EQ(v.asString(), "") << key;
    } else if (v.isArray() || v.isObject()) {
      for (const auto& element : v) EXPECT_EQ(element.asUInt(), 0u) << key;
    } else {
      EXPECT_EQ(v.asUInt(), 0u) << key;
    }
  }
}

}  // namespace
