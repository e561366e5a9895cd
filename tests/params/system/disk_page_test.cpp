// The disk page (503): a 528-byte block of shared settings and one 48-byte
// record per disk.
#include <gtest/gtest.h>

#include <string>

#include "platform/daded/DaDedTestControl.h"
#include "tests/params/system/net_page_fixture.h"

namespace net_test {
namespace {

constexpr uint32_t kPage = 503;

Rec Block() { return Rec(528).U8(4, 1).U8(5, 2).U8(6, 0x5A).U8(7, 0).Fill(8, 520, 0x6B); }

Rec Disk(uint8_t number, uint64_t total, uint64_t free) {
  Rec r(48);
  r.U32(8, 3)
      .U32(16, static_cast<uint32_t>(total))
      .U32(20, static_cast<uint32_t>(total >> 32))
      .U32(24, static_cast<uint32_t>(free))
      .U32(28, static_cast<uint32_t>(free >> 32))
      .U32(32, 77)
      .U8(40, 1)
      .U8(41, number)
      .U8(42, 9);
  return r;
}

class DiskPageTest : public NetPageTest {
 protected:
  void Start(std::vector<Bytes> disks) {
    TypeRecords t;
    t.block = Block();
    t.items = std::move(disks);
    StartDevice({{503, t}});
  }
};

TEST_F(DiskPageTest, GoldenRecordBothWays) {
  // Capacities in units of 1024: below 1024 is 0, n * 1024 is n, and a
  // quotient past 32 bits keeps its low 32.
  Start({Disk(1, 1023, 5 * 1024), Disk(2, (uint64_t{1} << 42) + 3 * 1024, 1024)});
  EXPECT_EQ(GetJson(kPage), Parse(R"([
      {"OverWrite":1,"RecordState":2,"ESataRecEnable":0,"HddState":3,"HddTotalSize":0,
       "HddFreeSize":5,"HddFreeRecord":77,"HddFreeRecord_Min":9,"HddType":1,"HddNo":1},
      {"OverWrite":1,"RecordState":2,"ESataRecEnable":0,"HddState":3,"HddTotalSize":3,
       "HddFreeSize":1,"HddFreeRecord":77,"HddFreeRecord_Min":9,"HddType":1,"HddNo":2}])"));
  // Only the first element counts; RecordState is never written.
  ASSERT_EQ(Set(kPage, R"([{"OverWrite":0,"ESataRecEnable":1,"RecordState":9},{"OverWrite":1}])"),
            1);
  const SetRecords sent = LastSet(503);
  EXPECT_TRUE(sent.items.empty());
  EXPECT_EQ(sent.block, Bytes(Block().U8(4, 0).U8(7, 1)));
}

TEST_F(DiskPageTest, SetEdgeCases) {
  Start({Disk(1, 0, 0)});
  GetJson(kPage);
  struct Case {
    const char* text;
    uint8_t overWrite;
    uint8_t eSata;
  };
  const Case cases[] = {
      {R"([{"OverWrite":1}])", 1, 0},
      {R"([{"OverWrite":257,"ESataRecEnable":-1}])", 1, 255},
      {R"([null])", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ASSERT_EQ(Set(kPage, c.text), 1);
    EXPECT_EQ(LastSet(503).block, Bytes(Block().U8(4, c.overWrite).U8(7, c.eSata)));
  }
}

TEST_F(DiskPageTest, RefusalsAndFailures) {
  Start({});
  EXPECT_EQ(Set(kPage, R"([{"OverWrite":1}])"), 0);  // before any get
  EXPECT_EQ(Get(kPage), "[]\n");                     // no disks: the block values are not shown
  for (const char* text : {"null\n", "null", "[", "[]", R"({"OverWrite":1})",
                           R"([{"OverWrite":"1"}])", R"([{"ESataRecEnable":[1]}])", "[5]"}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(Set(kPage, text), 0);
  }
  EXPECT_EQ(SetCount(503), 0u);
  DaDedTestFailParam(503, 1);
  EXPECT_EQ(Get(kPage), "err");
  EXPECT_EQ(Set(kPage, R"([{"OverWrite":1}])"), 0);  // the zero-filled block is not sent
  EXPECT_EQ(SetCount(503), 0u);
}

}  // namespace
}  // namespace net_test
