// The on-screen text, analog channel, channel information, live controls and
// privacy mask pages through a control, as the web page drives them: MainType
// 33 requests against the built-in simulated device, answered as MainType 5
// events.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/device_connection.h"
#include "base/device_connection_table.h"
#include "params/core/param_json.h"
#include "params/core/param_manager.h"
#include "platform/daded/DaDedTestControl.h"
#include "tests/support/page_end_to_end_test.h"

namespace {

using param_test::Parse;

class ChannelPagesEndToEndTest : public PageEndToEndTest {
 protected:
  // One request and the one event that answers it.
  Json::Value Request(int page, int type, int subType, const std::string& param = "") {
    // Builds {"MainType":33,"Data":{"Page":..,"Type":..,"SubType":..}} with Param appended inside
    // Data when given; the two closing braces end Data and the outer object.
    std::string data = "{\"Page\":" + std::to_string(page) + ",\"Type\":" + std::to_string(type) +
                       ",\"SubType\":" + std::to_string(subType);
    if (!param.empty()) data += ",\"Param\":" + param;
    EXPECT_EQ(control->Send("{\"MainType\":33,\"Data\":" + data + "}}"), "0");
    // Waits until the parameter manager is idle so the answering event is queued before it is
    // taken.
    EXPECT_TRUE((*control)->Params()->WaitIdle(param_test::kWait));
    const std::vector<std::string> events = control->TakeEvents();
    EXPECT_EQ(events.size(), 1u);
    if (events.empty()) return Json::Value();
    const Json::Value event = Parse(events[0]);
    EXPECT_EQ(event["MainType"].asInt(), 5);
    // Gets (Type 0) are answered with SubType 34, sets with SubType 35.
    EXPECT_EQ(event["SubType"].asInt(), type == 0 ? 34 : 35);
    return event["Data"]["ParamData"];
  }
  // SubType 1000 asks for the whole page as an array; a channel number asks for that channel's
  // object alone.
  Json::Value Get(int page, int subType = 1000) { return Request(page, 0, subType); }
  int Set(int page, int subType, const Json::Value& param) {
    return Request(page, 1, subType, WriteParamJson(param))["result"].asInt();
  }
  // Channel c's record as the device now holds it.
  std::vector<uint8_t> Stored(int type, size_t c) {
    DaDedTestParamRecords info{};
    // The first call, with no buffer, only fills in the record size and count; a return other than
    // 1 yields an empty vector.
    if (DaDedTestGetParamRecords("default", type, 0, &info, nullptr, 0, nullptr, 0) != 1) return {};
    std::vector<uint8_t> all(size_t{info.itemSize} * info.itemCount);
    DaDedTestGetParamRecords("default", type, 0, &info, nullptr, 0, all.data(),
                             static_cast<unsigned>(all.size()));
    // Out-of-range channels also give an empty vector, which the size assertions in the tests
    // catch.
    if (c >= info.itemCount) return {};
    return {all.begin() + static_cast<long>(c * info.itemSize),
            all.begin() + static_cast<long>((c + 1) * info.itemSize)};
  }
};

TEST_F(ChannelPagesEndToEndTest, OnScreenTextsRoundTrip) {
  // The built-in device answers page 573 with 8 channels and reports class 6, so each
  // PreviewTimeFlag reads channel 0's value.
  Json::Value all = Get(573);
  ASSERT_EQ(all.size(), 8u);
  EXPECT_EQ(all[0]["ChnName"].asString(), "Front door");
  EXPECT_EQ(all[0]["TimeMode"].asInt(), 2);
  EXPECT_EQ(all[0]["DateMode"].asInt(), 1);
  EXPECT_EQ(all[0]["ColorArr"][1][3].asInt(), 255);
  EXPECT_EQ(all[1]["DateMode"].asInt(), 2);
  for (const Json::Value& ch : all) EXPECT_EQ(ch["PreviewTimeFlag"].asInt(), 1);  // class 6

  all[1]["ChnName"] = "Garden";
  ASSERT_EQ(Set(573, 2000, all), 1);
  EXPECT_EQ(Get(573, 1)["ChnName"].asString(), "Garden");
  const std::vector<uint8_t> stored = Stored(573, 1);
  ASSERT_EQ(stored.size(), 1696u);
  EXPECT_EQ(std::string(stored.begin() + 16, stored.begin() + 22), "Garden");
  // Byte 57 holds channel 0's 1 because a class 6 set writes element 0's switch into every record.
  EXPECT_EQ(stored[57], 1);  // channel 0's switch
}

TEST_F(ChannelPagesEndToEndTest, ListPagesAnswerTheDevicesRecords) {
  const Json::Value analog = Get(597);
  ASSERT_EQ(analog.size(), 4u);  // "AnalogChNum" 4 of 8 channels
  EXPECT_EQ(analog[0]["ExtendChnNameMask"].asString(), "Front door analog");
  EXPECT_EQ(analog[3]["Status"].asInt(), 2);

  const Json::Value info = Get(701);
  ASSERT_EQ(info.size(), 8u);
  EXPECT_EQ(info[0]["Mainstream"].asString(), "1920 x 1080,25Fps,4096Kbps");
  EXPECT_EQ(info[1]["Substream"].asInt(), 0);
  EXPECT_EQ(info[2].size(), 1u);  // channel word 0

  Json::Value cover = Get(509);
  ASSERT_EQ(cover.size(), 8u);
  EXPECT_EQ(cover[0]["VideoCoverArea"][1]["w"].asInt(), 64);
  EXPECT_EQ(cover[1]["regionSonix"][0].asInt(), 255);
  // Channel 2's element has no regionSonix key at all, while channel 1's does.
  EXPECT_FALSE(cover[2].isMember("regionSonix"));
  cover[0]["VideoCoverArea"] = Parse(R"([{"CoverSwitch":1,"x":1,"y":2,"w":3,"h":4}])");
  ASSERT_EQ(Set(509, 2000, cover), 1);
  // The single area sent puts its CoverSwitch 1 at byte 20, while byte 44 keeps the 200 already
  // stored there.
  EXPECT_EQ(Stored(509, 0)[20], 1);
  EXPECT_EQ(Stored(509, 0)[44], 200);  // area 1 kept

  Json::Value status = Parse(R"([{"Status":0},{"Status":0}])");
  // Two elements reach only the first two of the four listed analog channels, so channel 3 keeps
  // its Status 2.
  ASSERT_EQ(Set(597, 2000, status), 1);
  EXPECT_EQ(Stored(597, 0)[28], 0);
  EXPECT_EQ(Stored(597, 2)[28], 0);  // CH3 held 0 already
  EXPECT_EQ(Stored(597, 3)[28], 2);
}

TEST_F(ChannelPagesEndToEndTest, LiveControlsWorkOneChannelAtATime) {
  // Page 715 answers only per channel; the whole-page get comes back as err.
  EXPECT_EQ(Get(715).asString(), "err");
  const Json::Value live = Get(715, 0);
  EXPECT_EQ(live["chn"].asInt(), 0);
  EXPECT_EQ(live["IntCrossSwitch"].asUInt(), 0x80000001u);
  EXPECT_EQ(live["LineOutVolume"].asInt(), 60);

  Json::Value edit = live;
  edit["FlashLight"] = 1;
  edit["LineOutVolume"] = 20;
  // FlashLight and LineOutVolume land at bytes 16 and 17 of channel 0's 64-byte record.
  ASSERT_EQ(Set(715, 0, edit), 1);
  const std::vector<uint8_t> stored = Stored(715, 0);
  ASSERT_EQ(stored.size(), 64u);
  EXPECT_EQ(stored[16], 1);
  EXPECT_EQ(stored[17], 20);
  EXPECT_EQ(Get(715, 0)["LineOutVolume"].asInt(), 20);
  EXPECT_EQ(Request(715, 1, 0)["result"].asInt(), 0);  // no "Param"
}

}  // namespace
