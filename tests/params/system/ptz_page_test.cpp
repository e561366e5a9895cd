// The serial PTZ page (510): serial settings of every channel, and one
// channel's cruise tours.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/daded/DaDedTestControl.h"
#include "tests/params/system/net_page_fixture.h"

namespace net_test {
namespace ptz_page {
namespace {

constexpr uint32_t kPage = 510;
constexpr int kType = 510;

// Channel c: protocol c + 1, address c + 1, low bits of byte 15 marked, cruise
// time and first tour point derived from c.
Rec PtzRecord(uint8_t c) {
  // Layout as these tests read it: 4-7 channel word, 8-13 Protocol, Baudrate, DataBit, StopBit,
  // Check and EnablePtzCruise, 14 kept as is, 15 flag bits, 16-19 Number, 20-275 cruise times,
  // then eight 128-byte tours of 32 four-byte points.
  Rec r(1300);
  // Byte 15 holds SignalType in bits 6-7 (0x80 reads 2) and FocusMode in bit 5 (0x20 reads 1); the
  // low bits 0x15 are never changed by a set.
  r.U8(8, static_cast<uint8_t>(c + 1))
      .U8(9, 3)
      .U8(10, 8)
      .U8(11, 1)
      .U8(12, 2)
      .U8(13, 1)
      .U8(14, 0x77)
      .U8(15, 0x80 | 0x20 | 0x15)
      .U32(16, c + 1u);
  // Cruise time i is (i + c) mod 256, so channel 3 reads 3 at index 0 and 2 at index 255.
  for (int i = 0; i < 256; ++i) r.U8(20 + i, static_cast<uint8_t>(i + c));
  // First point of the first tour is preset, speed, delay and reservel: channel 3 gives preset 13.
  r.U8(276, static_cast<uint8_t>(10 + c)).U8(277, 4).U8(278, 30).U8(279, 9);
  r.U8(276 + 128 * 7 + 4 * 31, 99);  // last point of the last tour
  return r;
}

class PtzPageTest : public NetPageTest {
 protected:
  // Device info is set after StartDevice, so the address checks see this analog channel count and
  // uiType.
  void StartPtz(size_t channels, uint8_t analog = 4, uint8_t uiType = 0) {
    TypeRecords t;
    for (size_t c = 0; c < channels; ++c) t.items.push_back(PtzRecord(static_cast<uint8_t>(c)));
    StartDevice({{kType, t}});
    DeviceInfoRecord info{};
    info.analogChNum = analog;
    info.uiType = uiType;
    connection->SetDeviceInfo(info);
  }
  // A one-channel set carries the channel number and takes the object form with cruise times and
  // tours.
  int SetChannel(int ch, const std::string& text) { return manager->RunSetResult(kPage, ch, text); }
};

TEST_F(PtzPageTest, SerialSettingsBothWays) {
  StartPtz(2);
  EXPECT_EQ(GetJson(kPage), Parse(R"([
      {"ch":0,"StructSize":1300,"Protocol":1,"Baudrate":3,"DataBit":8,"StopBit":1,"Check":2,
       "EnablePtzCruise":1,"Number":1,"SignalType":2,"FocusMode":1},
      {"ch":1,"StructSize":1300,"Protocol":2,"Baudrate":3,"DataBit":8,"StopBit":1,"Check":2,
       "EnablePtzCruise":1,"Number":2,"SignalType":2,"FocusMode":1}])"));
  ASSERT_EQ(Set(kPage, R"([{"ch":5,"StructSize":9,"Protocol":7,"Baudrate":259,"DataBit":7,
      "StopBit":2,"Check":0,"EnablePtzCruise":0,"Number":-1,"SignalType":1,"FocusMode":0},
      {"Protocol":4,"EnablePtzCruise":1,"Number":70000,"SignalType":3,"FocusMode":1}])"),
            1);
  const SetRecords sent = LastSet(kType);
  ASSERT_EQ(sent.items.size(), 2u);
  // First item: Baudrate 259 keeps its low byte 3, Number -1 becomes 0xFFFFFFFF, SignalType 1 with
  // FocusMode 0 gives 0x40 over the kept 0x15; "ch" and StructSize change nothing.
  Bytes first = PtzRecord(0);
  first[8] = 7;
  first[9] = 3;
  first[10] = 7;
  first[11] = 2;
  first[12] = 0;
  first[13] = 0;
  first[15] = 0x40 | 0x15;
  first[16] = first[17] = first[18] = first[19] = 0xFF;
  EXPECT_EQ(sent.items[0], first);  // size, reserved byte, cruise times and tours kept
  // Second item: keys it leaves out write 0, SignalType 3 and FocusMode 1 give 0xC0 | 0x20, and
  // Number 70000 fills all four bytes.
  const Bytes second = Rec(PtzRecord(1))
                           .U8(8, 4)
                           .U8(9, 0)
                           .U8(10, 0)
                           .U8(11, 0)
                           .U8(12, 0)
                           .U8(13, 1)
                           .U8(15, 0xC0 | 0x20 | 0x15)
                           .U32(16, 70000);
  EXPECT_EQ(sent.items[1], second);
}

TEST_F(PtzPageTest, SignalBitsTakeOnlyTheirWidth) {
  StartPtz(1);
  GetJson(kPage);
  ASSERT_EQ(Set(kPage, R"([{"SignalType":5,"FocusMode":2}])"), 1);
  // SignalType 5 keeps only its two bits (5 & 3 = 1, so 0x40) and FocusMode 2 only its one bit
  // (0).
  EXPECT_EQ(LastSet(kType).items.at(0)[15], 0x40 | 0x15);
}

TEST_F(PtzPageTest, EnabledAnalogChannelsNeedTheirOwnAddress) {
  struct Case {
    const char* name;
    uint8_t uiType;
    const char* text;  // for 8 channels, 4 of them analog
    int answer;
  };
  // With 8 channels, 4 of them analog, answer 5 refuses two enabled analog channels sharing a
  // non-zero address. Enable 2, uiType 50 and channels beyond the fourth escape the check. Records
  // the list leaves out keep their values: channel 3 still has Number 4 and clashes.
  const Case cases[] = {
      {"same address", 0, R"([{"EnablePtzCruise":1,"Number":3},{"EnablePtzCruise":1,"Number":3}])",
       5},
      {"address 0", 0, R"([{"EnablePtzCruise":1,"Number":0},{"EnablePtzCruise":1,"Number":0}])", 1},
      {"not exactly 1", 0,
       R"([{"EnablePtzCruise":1,"Number":3},{"EnablePtzCruise":2,"Number":3},{},{}])", 1},
      {"shared-address device", 50,
       R"([{"EnablePtzCruise":1,"Number":3},{"EnablePtzCruise":1,"Number":3}])", 1},
      {"beyond the analog channels", 0,
       R"([{},{},{"EnablePtzCruise":1,"Number":6},{},{},{},{"EnablePtzCruise":1,"Number":6}])", 1},
      {"unchanged records count", 0, R"([{},{},{"EnablePtzCruise":1,"Number":4}])", 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case resets the simulated device and drops manager and connection, so StartPtz builds
    // fresh ones and the set count starts at 0.
    DaDedTestReset();
    ASSERT_NE(DaDedInit(), 0);
    manager.reset();
    connection.reset();
    StartPtz(8, 4, c.uiType);
    GetJson(kPage);
    EXPECT_EQ(Set(kPage, c.text), c.answer);
    // Only an accepted set reaches the device.
    EXPECT_EQ(SetCount(kType), c.answer == 1 ? 1u : 0u);
  }
}

TEST_F(PtzPageTest, RefusedAddressCheckKeepsTheEdit) {
  StartPtz(4);
  GetJson(kPage);
  ASSERT_EQ(Set(kPage, R"([{"EnablePtzCruise":1,"Number":9},{"EnablePtzCruise":1,"Number":9}])"),
            5);
  ASSERT_EQ(Set(kPage, "[]"), 5);  // the list still holds the duplicate
  // Once the addresses differ the set goes out, and it is the only one the device counts.
  ASSERT_EQ(Set(kPage, R"([{"EnablePtzCruise":1,"Number":9},{"EnablePtzCruise":1,"Number":8}])"),
            1);
  EXPECT_EQ(SetCount(kType), 1u);
}

TEST_F(PtzPageTest, ChannelToursBothWays) {
  StartPtz(8);
  // A get for channel 3 answers one object with just that channel's cruise times and tours.
  const Json::Value got = GetJson(kPage, 3);
  ASSERT_TRUE(got.isObject());
  EXPECT_EQ(got.getMemberNames(), (std::vector<std::string>{"ChnCruiseTime", "Tour"}));
  ASSERT_EQ(got["ChnCruiseTime"].size(), 256u);
  EXPECT_EQ(got["ChnCruiseTime"][0].asInt(), 3);
  EXPECT_EQ(got["ChnCruiseTime"][255].asInt(), 2);
  ASSERT_EQ(got["Tour"].size(), 8u);
  ASSERT_EQ(got["Tour"][7].size(), 32u);
  // Preset 13 is 10 + 3 from PtzRecord(3).
  EXPECT_EQ(got["Tour"][0][0], Parse(R"({"preset":13,"speed":4,"delay":30,"reservel":9})"));
  EXPECT_EQ(got["Tour"][7][31]["preset"].asInt(), 99);

  // Channel 3's cruise times and serial settings go to channel 5 with the new tours.
  ASSERT_EQ(SetChannel(5, R"({"ChnCruiseTime":[1,2],"Protocol":9,
      "Tour":[[{"preset":1,"speed":2,"delay":3,"reservel":4},{"preset":300}],[],
              [{"delay":7}]]})"),
            1);
  const SetRecords sent = LastSet(kType);
  ASSERT_EQ(sent.items.size(), 1u);
  // The sent record is channel 3's as got, so the given ChnCruiseTime and Protocol change nothing;
  // only the tours and the channel word differ.
  Bytes expected = PtzRecord(3);
  for (size_t at = 276; at < 1300; ++at) expected[at] = 0;  // every point absent writes 0
  expected[276] = 1;
  expected[277] = 2;
  expected[278] = 3;
  expected[279] = 4;
  // Preset 300 keeps its low byte, 44.
  expected[280] = 300 & 0xFF;
  // Tour 2, point 0, delay: 276 + 256 + 2 = 534.
  expected[276 + 2 * 128 + 2] = 7;
  // Channel 5 is written as the single bit 1 << 5, that is 32, in byte 4.
  expected[4] = 1 << 5;
  EXPECT_EQ(sent.items[0], expected);
  EXPECT_EQ(GetJson(kPage, 5)["ChnCruiseTime"][0].asInt(), 3);  // the device took it
}

TEST_F(PtzPageTest, HighChannelsUseTheWideChannelWord) {
  StartPtz(41);
  GetJson(kPage, 40);
  ASSERT_EQ(SetChannel(40, "{}"), 1);
  // Channel 40 gives 0xFFFF0000 | 40, unlike the single bit channel 5 got.
  EXPECT_EQ(Le32(LastSet(kType).items.at(0), 4), 0xFFFF0028u);
}

TEST_F(PtzPageTest, RefusedSetsSendNothing) {
  StartPtz(2);
  // Both forms refuse a set until their own kind of get has succeeded.
  EXPECT_EQ(Set(kPage, "[]"), 0);     // before the first get
  EXPECT_EQ(SetChannel(1, "{}"), 0);  // before the first one-channel get
  DaDedTestFailParam(kType, 2);
  EXPECT_EQ(Get(kPage), "err");
  EXPECT_EQ(Get(kPage, 1), "err");
  // The two gets above failed, so there is still no successful one-channel get and the set is
  // refused.
  EXPECT_EQ(SetChannel(1, "{}"), 0);
  GetJson(kPage);
  GetJson(kPage, 1);
  // Refused: anything but a whole array of objects, more items than the 2 channels, and values of
  // the wrong type or out of range such as 1e20.
  for (const char* text :
       {"null\n", "null", "[", "{}", "7", "[{},{},{}]", "[1]", R"([{"Number":"3"}])",
        R"([{"Protocol":[1]}])", R"([{},{"Number":1e20}])"}) {
    EXPECT_EQ(Set(kPage, text), 0) << text;
  }
  // Refused for the object form: no object, Tour not an array, a non-object point, a negative
  // preset, a string speed, and a delay of 2^32.
  for (const char* text : {"null\n", "null", "{", "[]", R"({"Tour":7})",
                           R"({"Tour":[[{"preset":-1}]]})", R"({"Tour":[[{"speed":"1"}]]})",
                           R"({"Tour":[[{"delay":4294967296}]]})", R"({"Tour":[[7]]})"}) {
    EXPECT_EQ(SetChannel(1, text), 0) << text;
  }
  EXPECT_EQ(SetCount(kType), 0u);
  // The refused sets left the list as the get delivered it.
  ASSERT_EQ(Set(kPage, "[]"), 1);
  // An accepted empty list sends every record exactly as the get read it.
  EXPECT_EQ(LastSet(kType).items.at(1), PtzRecord(1).operator Bytes());
  DaDedTestFailParam(kType, 1);
  EXPECT_EQ(SetChannel(1, "{}"), 0);  // a failed send answers 0
}

}  // namespace
}  // namespace ptz_page
}  // namespace net_test
