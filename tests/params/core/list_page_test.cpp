/*
 * Tests the list-page toolkit against a 16-byte record with a byte A at 8, a byte B at 9 and four
 * text bytes T at 10. CheckSetText first judges the set text against the number of cached records
 * and the null rule. ApplySetText and ApplyJsonArray then write the JSON elements into the cached
 * records through the record table, and RecordsToJsonArray reads them back as one object per
 * record. The byte-range conditions used to choose fields are checked last.
 */
#include "params/core/list_page.h"

#include "tests/params/core/toolkit_fixture.h"
#include "tests/params/core/toolkit_test_json.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace list_page {
namespace {

using fields::Text;
using fields::U8;
using Record = std::vector<uint8_t>;

constexpr FieldDesc kItemFields[] = {U8("A", 8), U8("B", 9), Text("T", 10, 4)};
// The fields cover bytes 8-13; the record's other bytes belong to no key.
constexpr RecordTable kItem = RecordOf(kItemFields, 16);

RecordList Cached(size_t count) {
  RecordList list(16);
  for (size_t i = 0; i < count; ++i) {
    // Every byte of record i is 0x40 + i, so kept and overwritten bytes are easy to tell apart.
    Record r(16, static_cast<uint8_t>(0x40 + i));
    list.Append(r.data());
  }
  return list;
}

TEST(SetPrecheck, DecidesBeforeAnythingIsEdited) {
  const SetAction kReject = SetAction::kReject;
  const SetAction kUnchanged = SetAction::kSendUnchanged;
  const SetAction kApply = SetAction::kApply;
  // Five thousand levels of nesting, which must be refused.
  const std::string deep = std::string(5000, '[') + std::string(5000, ']');
  // Under kExactNullOnly the bare text null is refused, while null with whitespace around it sends
  // the cache unchanged; kAnyNull refuses every null form. With nothing cached, every text is
  // refused. An empty array, or a non-array other than a non-empty object, sends the cache
  // unchanged. An array is applied only when every element is an object or null and there are no
  // more elements than cached records.
  const struct {
    std::string text;
    size_t cached;
    SetAction exactNullOnly;
    SetAction anyNull;
  } cases[] = {
      {"null", 2, kReject, kReject},
      {"null\n", 2, kUnchanged, kReject},
      {" null ", 2, kUnchanged, kReject},
      {"null\n", 0, kReject, kReject},
      {"", 2, kReject, kReject},
      {"[", 2, kReject, kReject},
      {"{\"a\":", 2, kReject, kReject},
      {deep, 2, kReject, kReject},
      {"[]\n", 4, kUnchanged, kUnchanged},
      {"[]", 0, kReject, kReject},
      {"{}", 2, kUnchanged, kUnchanged},
      {"5", 2, kUnchanged, kUnchanged},
      {"\"x\"", 2, kUnchanged, kUnchanged},
      {"true", 2, kUnchanged, kUnchanged},
      {"{\"A\":1}", 2, kReject, kReject},
      {"[1]", 2, kReject, kReject},
      {"[[]]", 2, kReject, kReject},
      {"[{},{},{}]", 2, kReject, kReject},
      {"[{},{}]", 2, kApply, kApply},
      {"[null]", 2, kApply, kApply},
      {"[{\"A\":1}]\n", 1, kApply, kApply},
  };
  for (const auto& c : cases) {
    // Failure messages cut long texts to 20 characters.
    const std::string shown = c.text.size() > 20 ? c.text.substr(0, 20) + "..." : c.text;
    EXPECT_EQ(CheckSetText(c.text, c.cached, NullTextRule::kExactNullOnly).action, c.exactNullOnly)
        << shown << " cached " << c.cached;
    EXPECT_EQ(CheckSetText(c.text, c.cached, NullTextRule::kAnyNull).action, c.anyNull)
        << shown << " cached " << c.cached;
  }
  // An applied plan carries the parsed array for the apply step.
  const SetPlan plan = CheckSetText("[{\"A\":7}]", 3, NullTextRule::kAnyNull);
  ASSERT_EQ(plan.action, kApply);
  EXPECT_EQ(Compact(plan.elements), R"([{"A":7}])");
}

TEST(ListSet, AppliesElementsToTheirRecordsAndLeavesTheRestAlone) {
  RecordList list = Cached(4);
  const RecordList before = list;
  // Element 0 sets A and a text longer than its four bytes, element 1 is null, and records 2 and 3
  // have no element.
  ASSERT_TRUE(
      ApplySetText(R"([{"A":1,"T":"hello"},null])", kItem, list, {}, NullTextRule::kAnyNull));
  const auto r0 = list.At(0);
  EXPECT_EQ(r0[0], 16);    // size word written
  EXPECT_EQ(r0[4], 0x40);  // channel word kept
  EXPECT_EQ(r0[8], 1);
  EXPECT_EQ(r0[9], 0);  // absent: 0
  // Text is cut to the field's four bytes, so hello becomes hell.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&r0[10]), 4), "hell");
  EXPECT_EQ(r0[14], 0x40);     // not a field
  const auto r1 = list.At(1);  // a null element: every key absent
  EXPECT_EQ(r1[8] | r1[9] | r1[10], 0);
  for (size_t i = 2; i < 4; ++i) {
    EXPECT_TRUE(std::equal(list.At(i).begin(), list.At(i).end(), before.At(i).begin())) << i;
  }
}

TEST(ListSet, ABadElementLeavesEveryRecordUntouched) {
  // A bad element, too many elements, or bare null under kExactNullOnly fails the whole set before
  // any record changes, element 0's valid A included.
  for (const char* text : {R"([{"A":1},{"A":"x"}])", R"([{"A":1},{"T":[1]}])",
                           R"([{"A":1},{},{},{},{}])", R"([{"A":1},7])", "null"}) {
    RecordList list = Cached(4);
    const RecordList before = list;
    EXPECT_FALSE(ApplySetText(text, kItem, list, {}, NullTextRule::kExactNullOnly)) << text;
    for (size_t i = 0; i < 4; ++i) {
      EXPECT_TRUE(std::equal(list.At(i).begin(), list.At(i).end(), before.At(i).begin())) << text;
    }
  }
  RecordList list = Cached(2);
  // Null followed by a newline succeeds under the same rule.
  EXPECT_TRUE(ApplySetText("null\n", kItem, list, {}, NullTextRule::kExactNullOnly));
  // The array form runs the same per-element check without the text step; an empty array succeeds.
  EXPECT_FALSE(ApplyJsonArray(kItem, ParseJson("[1]"), list));
  EXPECT_TRUE(ApplyJsonArray(kItem, ParseJson("[]"), list));

  // Records of 8 bytes are too short for a table laid out over 16, so the apply fails.
  RecordList tooSmall(8);
  Record r(8, 0);
  tooSmall.Append(r.data());
  EXPECT_FALSE(ApplyJsonArray(kItem, ParseJson("[{}]"), tooSmall));
}

TEST(ListGet, OneObjectPerRecordWithItsIndex) {
  Json::Value array;
  // An empty list gives an empty array, not null.
  ASSERT_TRUE(RecordsToJsonArray(kItem, RecordList(16), {}, array));
  EXPECT_EQ(Compact(array), "[]");

  const RecordList list = Cached(3);
  ASSERT_TRUE(RecordsToJsonArray(kItem, list, {}, array));
  ASSERT_EQ(array.size(), 3u);
  for (Json::ArrayIndex i = 0; i < 3; ++i) {
    EXPECT_EQ(array[i]["ch"].asInt(), static_cast<int>(i));
    EXPECT_EQ(array[i]["A"].asInt(), 0x40 + static_cast<int>(i));
  }
  // Text bytes read as characters, so four 0x40 bytes give @@@@.
  EXPECT_EQ(array[0]["T"].asString(), "@@@@");

  // ChannelKey::kNone drops the ch index key from each object.
  ASSERT_TRUE(RecordsToJsonArray(kItem, list, {}, array, ChannelKey::kNone));
  ASSERT_EQ(array.size(), 3u);
  EXPECT_FALSE(array[2].isMember("ch"));
  EXPECT_EQ(array[2]["A"].asInt(), 0x42);
}

TEST(ByteConditions, RangeOfOneByteAndNeverPastTheRecord) {
  // The template arguments are the byte index and an inclusive range: 200 and 202 are inside it,
  // and 199 and 203 are outside.
  const uint8_t rec[] = {0, 199, 200, 202, 203};
  const FieldContext ctx;
  const std::span<const uint8_t> all(rec);
  EXPECT_FALSE((ByteInRange<1, 200, 202>(all, ctx)));
  EXPECT_TRUE((ByteInRange<2, 200, 202>(all, ctx)));
  EXPECT_TRUE((ByteInRange<3, 200, 202>(all, ctx)));
  EXPECT_FALSE((ByteInRange<4, 200, 202>(all, ctx)));
  EXPECT_TRUE((ByteOutsideRange<1, 200, 202>(all, ctx)));
  EXPECT_FALSE((ByteOutsideRange<2, 200, 202>(all, ctx)));
  // A record too short for the byte satisfies neither.
  EXPECT_FALSE((ByteInRange<5, 0, 255>(all, ctx)));
  EXPECT_FALSE((ByteOutsideRange<5, 1, 1>(all, ctx)));
}

}  // namespace
}  // namespace list_page
