// The set helper of pages whose elements land on records by a placement of
// their own: all or nothing, and never outside the records.
#include <gtest/gtest.h>

#include <vector>

#include "params/core/element_places.h"
#include "tests/support/alarm_page_fixture.h"

namespace {

using namespace fields;
using alarm_test::Parse;

constexpr FieldDesc kLowFields[] = {U8("a", 4).Read(FieldRead::kAsUInt)};
constexpr RecordTable kLow = RecordOf(kLowFields, 8);
constexpr FieldDesc kWideFields[] = {U8("a", 11)};
constexpr RecordTable kWide = RecordOf(kWideFields, 12);

// Element k edits record count - 1 - k: the elements in reverse.
ElementPlace Reversed(size_t element, size_t count) {
  if (element >= count) return {};
  return {&kLow, count - 1 - element};
}
ElementPlace PastTheEnd(size_t, size_t count) { return {&kLow, count}; }
ElementPlace TooWide(size_t, size_t) { return {&kWide, 0}; }

TEST(ElementPlaces, ElementsLandWhereThePlacementSays) {
  std::vector<uint8_t> records(24, 0xEE);
  ASSERT_TRUE(ApplyPlacedElements(Parse(R"([{"a":1},{"a":2}])"), records, 8, Reversed));
  EXPECT_EQ(records[20], 1);  // record 2
  EXPECT_EQ(records[12], 2);  // record 1
  EXPECT_EQ(records[4], 0xEE);
  EXPECT_EQ(records[16], 8);  // the size word of an edited record
  EXPECT_EQ(records[0], 0xEE);
}

TEST(ElementPlaces, AnyFailureLeavesEveryRecordAsItWas) {
  const std::vector<uint8_t> before(24, 0xEE);
  const struct {
    const char* text;
    ElementPlacement place;
    size_t recordSize;
  } cases[] = {
      {R"([{"a":1},{"a":-1}])", Reversed, 8},  // the second cannot be read
      {R"([{"a":1},7])", Reversed, 8},
      {R"([{},{},{},{}])", Reversed, 8},  // more elements than places
      {R"([{"a":1}])", PastTheEnd, 8},
      {R"([{"a":1}])", TooWide, 8},  // a table longer than a record
      {R"({"a":1})", Reversed, 8},   // not an array
      {R"([{"a":1}])", nullptr, 8},
      {R"([{"a":1}])", Reversed, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<uint8_t> records = before;
    EXPECT_FALSE(ApplyPlacedElements(Parse(c.text), records, c.recordSize, c.place));
    EXPECT_EQ(records, before);
  }
}

}  // namespace
