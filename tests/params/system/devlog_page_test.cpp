// The device log search (160608) and the simulated device's log.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "params/system/devlog.h"
#include "platform/daded/DaDedTestControl.h"
#include "tests/support/page_test_device.h"

namespace {

using page_test::Bytes;
using page_test::Compact;
using page_test::Parse;
using page_test::Rec;

constexpr uint32_t kPage = 160608;
// All of March 2024 with every kind (MainType 255); the start hour, minute and second are left
// out.
constexpr char kAllOfMarch[] =
    R"({"year1":2024,"month1":3,"day1":1,"year2":2024,"month2":3,"day2":31,"hour2":23,
        "minute2":59,"second2":59,"MainType":255})";

// A block as the device delivers it: count, entry size, the entries.
Bytes Block(uint32_t count, uint32_t entrySize, const std::vector<Bytes>& entries) {
  // The 8-byte header holds the count at 0 and the entry size at 4; the entries follow back to
  // back.
  Rec header(8);
  header.U32(0, count).U32(4, entrySize);
  Bytes block = header;
  for (const Bytes& e : entries) block.insert(block.end(), e.begin(), e.end());
  return block;
}

// An entry of `size` bytes at 2024-01-02 03:04:05 of kind `mainType`.
Rec Entry(uint8_t mainType, size_t size = 64) {
  Rec e(size);
  // The time is packed as second, minute, hour, day and month in bytes 1 to 5 and the year at 6.
  // Level is at 8, MainType at 9, and Operation at 12.
  e.U8(0, 0).U8(1, 5).U8(2, 4).U8(3, 3).U8(4, 2).U8(5, 1).U16(6, 2024);
  return e.U8(8, 2).U8(9, mainType).U16(12, 300);
}

class DevlogPageTest : public page_test::PageDeviceTest {
 protected:
  void Start(const Json::Value& log = Json::Value()) {
    page_test::DeviceProfile profile("logdev", "127.0.0.11", 9400, 4);
    // The "log" section sets the entries the simulated device answers with.
    if (!log.isNull()) profile.extra["log"] = log;
    Connect(profile);
  }
  std::string Search(const std::string& condition = kAllOfMarch) {
    return Get(kPage, 900, condition + "\n");
  }
  // The answer to a block the device is made to deliver.
  Json::Value AnswerTo(const Bytes& block, unsigned sizeValue) {
    // Replaces the device's next log answer with these bytes and this size value.
    DaDedTestSetNextLogAnswer(block.data(), static_cast<unsigned>(block.size()), sizeValue);
    return Parse(Search());
  }
  // The page object, used to read how many entries it kept.
  Devlog& Page() { return *dynamic_cast<Devlog*>(manager->FindPage(kPage)); }
};

TEST_F(DevlogPageTest, ConditionIsFilledInTheDevicesOrder) {
  Start();
  DaDedTestClearCalls();
  EXPECT_EQ(Search(R"({"year1":2024,"month1":3,"day1":4,"hour1":5,"minute1":6,"second1":7,
      "year2":2025,"month2":12,"day2":260,"hour2":23,"minute2":58,"second2":57,"MainType":2})"),
            "suc");
  DaDedTestCall call{};
  ASSERT_EQ(DaDedTestGetCall("DaDedQueryLog", -1, &call), 1);
  ASSERT_EQ(call.extraCount, 1);
  // The 24-byte condition is the start time and the end time in the same packing as an entry's
  // time, then MainType and SubType.
  const Bytes condition(static_cast<const uint8_t*>(call.extra[0]),
                        static_cast<const uint8_t*>(call.extra[0]) + 24);
  // 260 keeps its low byte; "SubType" absent sends 0.
  EXPECT_EQ(page_test::Hex(condition),
            "000706050403e807"
            "00393a17040ce907"
            "0200000000000000");

  // A condition that cannot be read asks nothing.
  DaDedTestClearCalls();
  // A string year or an unparsable condition answers "err" without querying the device.
  EXPECT_EQ(Search(R"({"year1":"2024"})"), "err");
  EXPECT_EQ(Get(kPage, 900, "{\n"), "err");
  EXPECT_EQ(DaDedTestCallCount("DaDedQueryLog"), 0);
}

TEST_F(DevlogPageTest, EveryKindIsDecodedFromItsOffsets) {
  Start();
  Rec timeChange = Entry(0);
  // For kind 0, TimeSrc is packed from 29 (second) to 34 (year) and TimeDst from 37 to 42, with
  // the IP at 44.
  timeChange.Text(16, "abcdefghijkl").U8(30, 9).U8(31, 8).U8(32, 1).U8(33, 12).U16(34, 2023);
  timeChange.U8(39, 1).U8(40, 2).U8(41, 3).U16(42, 2024).Text(44, "10.0.0.1");
  Rec login = Entry(1);
  login.Text(16, "guest").Text(32, "10.0.0.2");
  Rec record = Entry(2);
  record.U32(16, 7).U8(20, 1);
  Rec users = Entry(3);
  users.Text(16, "admin").Text(28, "bob").Text(40, "10.0.0.3");
  Rec playback = Entry(4);
  // For kind 4, StartTime runs from 33 to 38 and EndTime from 41 to 46.
  playback.Text(16, "op").U8(33, 1).U8(36, 5).U8(37, 6).U16(38, 2024);
  playback.U8(42, 2).U8(44, 5).U8(45, 6).U16(46, 2024).Text(48, "10.0.0.4");
  Rec disk = Entry(5);
  // The byte 0xFF at 47 is shown as Result -1, so it is read as signed.
  disk.Text(16, "admin").U32(28, 2).Text(32, "SN-123456789012").U8(47, 0xFF).Text(48, "10.0.0.5");
  Rec setup = Entry(6);
  setup.Text(16, "admin").U8(32, 1).Text(48, "10.0.0.6");
  // Kinds 7 and 200 have no details; MainType 200 is still shown as delivered.
  const Json::Value answer = AnswerTo(
      Block(9, 64, {timeChange, login, record, users, playback, disk, setup, Entry(7), Entry(200)}),
      8 + 9 * 64);
  const Json::Value& list = answer["logArr"];
  ASSERT_EQ(list.size(), 9u);
  EXPECT_EQ(Compact(list[0]), Compact(Parse(R"({"Level":2,"LogInfo":{"IPaddr":"10.0.0.1",
      "TimeDst":"2024-03-02 01:00:00","TimeSrc":"2023-12-01 08:09:00","UserName":"abcdefghijkl"},
      "MainType":0,"Operation":300,"time":"2024-01-02 03:04:05"})")));
  const char* const details[] = {
      R"({"IPaddr":"10.0.0.2","UserName":"guest"})",
      R"({"ChnID":7,"Record":1})",
      R"({"DstUser":"bob","IPaddr":"10.0.0.3","UserName":"admin"})",
      R"({"EndTime":"2024-06-05 00:02:00","IPaddr":"10.0.0.4","StartTime":"2024-06-05 00:00:01",
          "UserName":"op"})",
      R"({"HddID":2,"IPaddr":"10.0.0.5","Result":-1,"SeriorNo":"SN-123456789012",
          "UserName":"admin"})",
      R"({"IPaddr":"10.0.0.6","Record":1,"UserName":"admin"})",
      "{}",
      "{}",
  };
  for (size_t i = 1; i < list.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(Compact(list[static_cast<Json::ArrayIndex>(i)]["LogInfo"]),
              Compact(Parse(details[i - 1])));
    EXPECT_EQ(list[static_cast<Json::ArrayIndex>(i)]["time"].asString(), "2024-01-02 03:04:05");
  }
  EXPECT_EQ(list[8]["MainType"].asInt(), 200);
}

// The count and entry size words are the device's: only whole entries within
// the bytes delivered are listed.
TEST_F(DevlogPageTest, EntriesAreBoundedByTheBlockDelivered) {
  struct Case {
    const char* name;
    uint32_t claimed;
    uint32_t entrySize;
    size_t entries;  // delivered
    size_t extraBytes;
    size_t listed;
  };
  // Each case gives the claimed count, the entry size, the entries delivered, the padding bytes,
  // and the number of entries that should be listed. A trailing part entry, a size of 0, or a size
  // larger than the block all limit the list.
  const Case cases[] = {
      {"as claimed", 2, 64, 2, 0, 2},
      {"more claimed than delivered", 5, 64, 1, 0, 1},
      {"every entry claimed", 0xFFFFFFFFu, 16, 2, 0, 2},
      {"a part entry at the end", 3, 64, 2, 63, 2},
      {"entries of size 0", 1000, 0, 0, 10, 0},
      {"huge entries", 1, 0x7FFFFFFF, 1, 0, 0},
  };
  Start();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Bytes> entries;
    // The 16-byte case delivers 16-byte entries so that two fit as claimed.
    for (size_t i = 0; i < c.entries; ++i) entries.push_back(Entry(1, c.entrySize == 16 ? 16 : 64));
    Bytes block = Block(c.claimed, c.entrySize, entries);
    // Padding with 0x5A after the entries tests the part-entry case.
    block.resize(block.size() + c.extraBytes, 0x5A);
    const Json::Value answer = AnswerTo(block, static_cast<unsigned>(block.size()));
    EXPECT_EQ(answer["logArr"].size(), c.listed);
    EXPECT_TRUE(answer["logArr"].isArray());
    // The page stores just the entries it listed.
    EXPECT_EQ(Page().EntryCount(), c.listed);
  }
  // A block too short for its two words, and no block at all: nothing stored.
  const Bytes tiny = {1, 0, 0, 0};
  DaDedTestSetNextLogAnswer(tiny.data(), 4, 4);
  // A 4-byte block holds no header, and "suc" is the answer for no entries.
  EXPECT_EQ(Search(), "suc");
}

TEST_F(DevlogPageTest, ShortEntriesReadZerosAndLongOnesTheirFirst64Bytes) {
  Start();
  Rec shortEntry = Entry(1, 40);
  shortEntry.Text(16, "guest").Text(32, "10.0.0");
  Rec longEntry = Entry(1, 80);
  longEntry.Text(16, "guest").Text(32, "10.0.0.77").Fill(64, 16, 'x');
  // Size 48 is the 8-byte header plus one 40-byte entry. Bytes past the entry read as zero, so the
  // IP ends after "10.0.0".
  EXPECT_EQ(Compact(AnswerTo(Block(1, 40, {shortEntry}), 48)["logArr"][0]["LogInfo"]),
            R"({"IPaddr":"10.0.0","UserName":"guest"})");
  // An 80-byte stride still finds the second entry. Only its first 64 bytes are decoded, so the
  // 'x' bytes from 64 do not join the IP.
  const Json::Value two = AnswerTo(Block(2, 80, {longEntry, longEntry}), 8 + 160);
  ASSERT_EQ(two["logArr"].size(), 2u);
  EXPECT_EQ(two["logArr"][1]["LogInfo"]["IPaddr"].asString(), "10.0.0.77");
}

TEST_F(DevlogPageTest, EachSearchAnswersOnlyItsOwnEntries) {
  Start(Parse(R"({"entries":[
      {"time":"2024-03-01 10:00:00","MainType":1,"LogInfo":{"UserName":"a"}},
      {"time":"2024-03-02 10:00:00","MainType":2,"LogInfo":{"ChnID":1}},
      {"time":"2024-03-02 11:00:00","MainType":1,"LogInfo":{"UserName":"b"}}]})"));
  // All three simulated entries fall in March.
  EXPECT_EQ(Parse(Search())["logArr"].size(), 3u);
  const std::string second = Search(R"({"year1":2024,"month1":3,"day1":2,"year2":2024,"month2":3,
      "day2":2,"hour2":23,"minute2":59,"second2":59,"MainType":1})");
  const Json::Value list = Parse(second)["logArr"];
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0]["LogInfo"]["UserName"].asString(), "b");
  // Nothing in that range: "suc", whatever came before.
  EXPECT_EQ(Search(R"({"year1":2023,"month1":1,"day1":1,"year2":2023,"month2":12,"day2":31,
      "MainType":255})"),
            "suc");
  // A failed device query answers "err".
  DaDedTestFailNext("DaDedQueryLog", 1);
  EXPECT_EQ(Search(), "err");
}

// ---- the simulated device's log ---------------------------------------------------------------

TEST_F(DevlogPageTest, DeviceFiltersByRangeKindAndSubType) {
  Start(Parse(R"({"entries":[
      {"time":"2024-03-02 00:00:00","MainType":1,"SubType":1},
      {"time":"2024-03-02 12:30:00","MainType":1,"SubType":2},
      {"time":"2024-03-02 23:59:59","MainType":2,"SubType":2},
      {"time":"2024-03-03 00:00:00","MainType":1,"SubType":2},
      {"time":"2024-03-01 23:59:59","MainType":1,"SubType":2}]})"));
  // One whole day, from 00:00:00 to 23:59:59 inclusive; the entries one second outside it must not
  // be listed.
  const std::string day =
      R"("year1":2024,"month1":3,"day1":2,"year2":2024,"month2":3,"day2":2,"hour2":23,
         "minute2":59,"second2":59)";
  struct Case {
    std::string filter;
    std::vector<std::string> times;
  };
  const Case cases[] = {
      {R"("MainType":255)", {"2024-03-02 00:00:00", "2024-03-02 12:30:00", "2024-03-02 23:59:59"}},
      {R"("MainType":1)", {"2024-03-02 00:00:00", "2024-03-02 12:30:00"}},
      {R"("MainType":1,"SubType":2)", {"2024-03-02 12:30:00"}},
      {R"("MainType":300,"SubType":2)", {"2024-03-02 12:30:00", "2024-03-02 23:59:59"}},
      {R"("MainType":3)", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.filter);
    const std::string answer = Search("{" + day + "," + c.filter + "}");
    std::vector<std::string> times;
    // "suc" carries no list, so it stands for no matching entries.
    if (answer != "suc") {
      const Json::Value list = Parse(answer)["logArr"];
      for (const Json::Value& e : list) times.push_back(e["time"].asString());
    }
    EXPECT_EQ(times, c.times) << answer;
  }
}

TEST_F(DevlogPageTest, GeneratedLogIsTheSameForTheSameSeed) {
  const Json::Value generator =
      Parse(R"({"generate":{"seed":7,"from":"2024-02-28","days":3,"perDay":25}})");
  // 3 days from Feb 28 at 25 per day gives 75 entries.
  Start(generator);
  const std::string first = Search(R"({"year1":2024,"month1":2,"day1":28,"year2":2024,
      "month2":3,"day2":1,"hour2":23,"minute2":59,"second2":59,"MainType":255})");
  const Json::Value list = Parse(first)["logArr"];
  ASSERT_EQ(list.size(), 75u);
  std::map<std::string, int> perDay;
  std::map<int, int> perKind;
  for (const Json::Value& e : list) {
    ++perDay[e["time"].asString().substr(0, 10)];
    ++perKind[e["MainType"].asInt()];
  }
  // 2024 is a leap year.
  EXPECT_EQ(perDay, (std::map<std::string, int>{
                        {"2024-02-28", 25}, {"2024-02-29", 25}, {"2024-03-01", 25}}));
  // The generator spreads the entries over at least seven kinds.
  EXPECT_GE(perKind.size(), 7u);
  Start(generator);
  // Restarting with the same seed yields the identical answer text.
  EXPECT_EQ(Search(R"({"year1":2024,"month1":2,"day1":28,"year2":2024,"month2":3,"day2":1,
      "hour2":23,"minute2":59,"second2":59,"MainType":255})"),
            first);
}

TEST_F(DevlogPageTest, BrokenLogSectionFailsTheSearch) {
  // Refused logs: a time that does not parse, details that do not fit their kind, a bare
  // entrySize, a generator missing its fields, and a log that is not an object.
  for (const char* log : {R"({"entries":[{"time":"yesterday","MainType":1}]})",
                          R"({"entries":[{"time":"2024-03-01 00:00:00","MainType":2,
                              "LogInfo":{"UserName":"x"}}]})",
                          R"({"entrySize":8})", R"({"generate":{"seed":1}})", R"([1])"}) {
    SCOPED_TRACE(log);
    Start(Parse(log));
    EXPECT_EQ(Search(), "err");
  }
}

}  // namespace
