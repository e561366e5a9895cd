// The stream, image and colour pages through a control, as the web page drives
// them: MainType 33 requests against the built-in simulated device, answered
// as MainType 5 events.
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

class ChannelPages1EndToEndTest : public PageEndToEndTest {
 protected:
  // The one event of what was posted, checked for its MainType and SubType.
  Json::Value Answer(int subType) {
    // Waits for the manager to go idle so the answer to the earlier Post is queued, then requires
    // exactly one event.
    EXPECT_TRUE((*control)->Params()->WaitIdle(param_test::kWait));
    const std::vector<std::string> events = control->TakeEvents();
    EXPECT_EQ(events.size(), 1u);
    if (events.empty()) return Json::Value();
    const Json::Value event = Parse(events[0]);
    EXPECT_EQ(event["MainType"].asInt(), 5);
    EXPECT_EQ(event["SubType"].asInt(), subType);
    return event["Data"]["ParamData"];
  }
  Json::Value Get(int page, int subType) {
    Post(page, 0, subType);
    // Gets are answered with SubType 34, sets with SubType 35.
    return Answer(34);
  }
  int Set(int page, int subType, const Json::Value& param) {
    Post(page, 1, subType, WriteParamJson(param));
    return Answer(35)["result"].asInt();
  }
};

TEST_F(ChannelPages1EndToEndTest, EncodingPagesGetEditAndSet) {
  Json::Value main = Get(570, 1000);
  ASSERT_EQ(main.size(), 8u);
  EXPECT_EQ(main[0]["CustomBitrate"].asInt(), 4096);
  EXPECT_EQ(main[0]["ResolutionWidth"][0]["item"].asInt(), 1920);
  main[1]["Fps"] = 12;
  ASSERT_EQ(Set(570, 2000, main), 1);
  // The set on page 570 must read back as Fps 12 for channel 1.
  EXPECT_EQ(Get(570, 1000)[1]["Fps"].asInt(), 12);

  const Json::Value alarm = Get(815, 1000);
  ASSERT_EQ(alarm.size(), 8u);
  // Page 815 also reports the Fps 12 written through page 570 for channel 1.
  EXPECT_EQ(alarm[1]["Fps"].asInt(), 12);
  EXPECT_EQ(alarm[0]["AlarmStream"]["CustomBitrate"].asInt(), 6144);
  EXPECT_EQ(Get(572, 1000)[0]["VideoSwitch"].asInt(), 1);
  EXPECT_EQ(Get(571, 1000)[0]["ResolutionHight"][0]["item"].asInt(), 576);

  Post(571, 1, 2000);  // no "Param": refused
  EXPECT_EQ(Answer(35)["result"].asInt(), 0);
}

TEST_F(ChannelPages1EndToEndTest, ImageAndColourPages) {
  const Json::Value images = Get(587, 1000);
  ASSERT_EQ(images.size(), 8u);
  EXPECT_EQ(images[0]["eShutterSpeed"].asInt(), -1);
  EXPECT_EQ(images[0]["StartTime"]["Minute"].asInt(), 30);
  // A one-element array whose ch is 4 changes channel 4, as the one-channel get shows.
  ASSERT_EQ(Set(587, 2000, Parse(R"([{"ch":4,"WBMode":3}])")), 1);
  EXPECT_EQ(Get(587, 4)["WBMode"].asInt(), 3);

  const Json::Value colour = Get(508, 0);
  EXPECT_EQ(colour["ColorMode"].asInt(), 1);
  EXPECT_EQ(colour["DisplayRule"].asInt(), 1);
  // Page 508 takes a single object on a SubType 0 set; the whole-page get with SubType 1000 then
  // shows channel 0's new Brightness.
  ASSERT_EQ(Set(508, 0, Parse(R"({"key":1,"Brightness":40})")), 1);
  const Json::Value all = Get(508, 1000);
  EXPECT_EQ(all[0]["Brightness"].asInt(), 40);
  EXPECT_EQ(all[0]["SunRiseTime"]["Hour"].asInt(), 0);
  EXPECT_EQ(all[0]["SunRiseTime"]["Second"].asInt(), 5);
}

}  // namespace
