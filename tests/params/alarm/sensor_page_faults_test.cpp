// What no page text may do to the sensor input, exception and PTZ linkage
// pages: send anything when a value cannot be read (negative numbers where
// unsigned ones are read, wrong types, more elements than records), change
// the cached records when it is refused, or write past a field.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "params/alarm/alarm_pages.h"
#include "platform/daded/DaDedTestControl.h"
#include "tests/params/alarm/sensor_page_fixture.h"
#include "tests/params/alarm/sensor_records.h"

namespace alarm_test {
namespace {

class SensorPageFaultTest : public SensorPageTest {
 protected:
  void SetUp() override {
    SensorPageTest::SetUp();
    Device device;
    for (int type : {kAlarmIO, kAlarmNewIO, kAbnormity, kAlarmPtz})
      device.records[type] = {Original(type), {}};
    device.blocks[kAlarmPtz] = PtzBlock();
    StartDevice(device);
  }
  static std::vector<Bytes> Original(int type) {
    switch (type) {
      case kAlarmIO:
        return IoRecords(3);
      case kAlarmNewIO:
        return NewIoRecords(2);
      case kAbnormity:
        return AbnormityItems();
      default:
        return PtzItems(4);
    }
  }
  // "[null, ..., element]": `element` at position `at`, the ones before it
  // as the last get answered them.
  std::string ElementAt(int page, size_t at, const std::string& element) {
    Json::Value all = GetJson(static_cast<uint32_t>(page));
    if (page == kAlarmPtz) all = all["AllChData"];
    std::string text = "[";
    for (size_t k = 0; k < at; ++k) text += Compact(all[static_cast<Json::ArrayIndex>(k)]) + ",";
    return text + element + "]";
  }
};

const int kSensorPages[] = {kAlarmIO, kAlarmNewIO, kAbnormity, kAlarmPtz};

TEST_F(SensorPageFaultTest, RefusedTextsSendNothingAndLeaveTheCache) {
  const struct {
    int page;  // 0: every page
    std::string text;
  } cases[] = {
      {0, "null"},
      {0, "{nonsense"},
      {0, R"({"Enable":1})"},  // an object, not an array of them
      {0, "[1]"},
      {0, "[[]]"},
      {0, R"([{"$":"x"}])"},  // $: a one-byte key of the page
      {0, R"([{"$":[1]}])"},
      {0, R"([{"$":{}}])"},
      {kAlarmIO, "[{},{},{},{}]"},  // more elements than records
      {kAlarmIO, R"([{"IoAlarmSet":2147483648}])"},
      {kAlarmIO, R"([{"RecordChannel":1e300}])"},
      {kAlarmIO, R"([{"AlarmOutManager":{"0":1}}])"},
      {kAlarmNewIO, "[{},{},{},{},{},{},{}]"},  // 3 blocks x 2 records
      {kAlarmNewIO, R"([{"IoAlarmSet":-1}])"},
      {kAlarmNewIO, R"([{},{"LinkagePtzMode":[0,-1]}])"},
      {kAlarmNewIO, R"([{"AlarmOutManager":[[1],[1],[-3]]}])"},
      {kAlarmNewIO, R"([{"RecordChannel":[4294967296]}])"},
      {kAbnormity, "[{},{},{},{},{},{}]"},
      {kAbnormity, R"([{"AlarmOutManagerEx":[[-1]]}])"},
      {kAbnormity, R"([{"AlarmOutManager":[{"item":-1}]}])"},
      {kAbnormity, R"([{"AlarmOutManager":[5]}])"},  // entries are {"item": n}
      {kAbnormity, R"([{"Enable":2147483648}])"},
      {kAlarmPtz, "[{},{},{},{},{}]"},
      {kAlarmPtz, R"([{"ChnSwitch":-1}])"},
      {kAlarmPtz, R"([{"AlarmLinkPtzEnable":[1,1,-1]}])"},
      {kAlarmPtz, R"([{"IOLinkage":4294967296}])"},
  };
  for (int page : kSensorPages) {
    SCOPED_TRACE(page);
    ASSERT_NE(Get(static_cast<uint32_t>(page)), "err");
    for (const auto& c : cases) {
      if (c.page != 0 && c.page != page) continue;
      std::string text = c.text;
      if (const size_t at = text.find('$'); at != std::string::npos) {
        text.replace(at, 1, page == kAlarmPtz ? "ChnSwitch" : "AlarmOut");
      }
      SCOPED_TRACE(text);
      EXPECT_EQ(Set(static_cast<uint32_t>(page), text), 0);
    }
    EXPECT_EQ(SetCount(page), 0u);
    // The cache is as the get left it: a set without elements sends it unchanged.
    for (const char* unchanged : {"null\n", "[]", "{}", "7"}) {
      ASSERT_EQ(Set(static_cast<uint32_t>(page), unchanged), 1) << unchanged;
      EXPECT_EQ(LastSet(page), Original(page)) << unchanged;
    }
  }
}

TEST_F(SensorPageFaultTest, NegativeNumbersWhereSignedOnesAreRead) {
  // The sensor input page and the six settings of the exception page read
  // signed numbers: -1 keeps its low bits.
  ASSERT_NE(Get(AlarmIO::kPageCode), "err");
  ASSERT_EQ(Set(AlarmIO::kPageCode, R"([{"AlarmOutManager":[-1,-2],"RecordChannel_EX":[-1]}])"), 1);
  Bytes r = LastSet(kAlarmIO)[0];
  EXPECT_EQ(r[20], 255);
  EXPECT_EQ(r[21], 254);
  EXPECT_EQ(Le32(r, 40), 0xFFFFFFFFu);
  ASSERT_NE(Get(AlarmAbnormity::kPageCode), "err");
  ASSERT_EQ(Set(AlarmAbnormity::kPageCode, R"([{"Enable":-1,"AlarmOutTime":-256}])"), 1);
  r = LastSet(kAbnormity)[2];
  EXPECT_EQ(r[8], 255);
  EXPECT_EQ(r[13], 0);
}

TEST_F(SensorPageFaultTest, LongerArraysWriteOnlyWhatFits) {
  const std::string nines40 = Numbers({}, 40, 9);
  const std::string nines300 = Numbers({}, 300, 9);
  const std::string rows = "[" + nines40 + "," + nines40 + "," + nines40 + "," + nines40 + "]";
  struct Case {
    int page;
    size_t element;  // the element given; the ones before it as the get answered
    std::string object;
    size_t record;    // the record it lands in
    size_t from, to;  // bytes [from, to) of it that must keep their value
  };
  const Case cases[] = {
      // The last record, so that a write past the field would leave the cache.
      {kAlarmIO, 2, R"({"RecordChannel_EX":)" + Numbers({}, 12, 9) + "}", 2, 75, kIoSize},
      {kAlarmIO, 2, R"({"AlarmOutManager":)" + nines40 + "}", 2, 22, 36},
      // Block 0 of record 0: the tables of blocks 1 and 2 follow each of its own.
      {kAlarmNewIO, 0, R"({"LinkagePtzPresetIndex":)" + nines300 + "}", 0, 560 + 256, 560 + 768},
      {kAlarmNewIO, 0, R"({"AlarmLinkPtzEnable":)" + nines40 + "}", 0, 464 + 32, 464 + 96},
      {kAlarmNewIO, 0, R"({"AlarmOutManager":)" + rows + "}", 0, 145, 176},
      // Block 2 of record 1 ends the last record.
      {kAlarmNewIO, 5, R"({"LinkagePtzMode":)" + nines300 + "}", 1, 2864, 2864 + 512},
      // Element 2 is item 0, followed by item 1; element 4 is the last item.
      {kAbnormity, 2, R"({"AlarmOutManagerEx":)" + rows + "}", 1, 0, 32},
      {kAbnormity, 4, R"({"AlarmOutManagerEx":)" + rows + "}", 4, 0, 0},
      {kAlarmPtz, 0, R"({"AlarmLinkPtzEnable":)" + nines40 + "}", 1, 0, 8},
      {kAlarmPtz, 3, R"({"AlarmLinkPtzEnable":)" + nines40 + "}", 3, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.object.substr(0, 40));
    const std::string text = ElementAt(c.page, c.element, c.object);
    ASSERT_EQ(Set(static_cast<uint32_t>(c.page), text), 1);
    const std::vector<Bytes> sent = LastSet(c.page);
    const std::vector<Bytes> original = Original(c.page);
    ASSERT_EQ(sent.size(), original.size());
    for (size_t i = 0; i < sent.size(); ++i) EXPECT_EQ(Le32(sent[i], 0), original[i].size());
    const Bytes& r = sent[c.record];
    for (size_t at = c.from; at < c.to; ++at) EXPECT_EQ(r[at], original[c.record][at]) << at;
  }
}

}  // namespace
}  // namespace alarm_test
