/*
 * Checks a table-driven converter between fixed-size byte records and JSON objects, using the
 * fixture's kTable and its records. FieldsToJson reads each described field into a JSON object,
 * and JsonToFields writes an object back into the record. A FieldContext passes counts that limit
 * variable-length arrays; the Outs field reads its count from kOutsSlot. The cases cover what a
 * get returns, the rules for absent keys, all-or-nothing failure, cutting values to their field,
 * conditional fields, and keeping exceptions inside the converter. The static_asserts at the end
 * check that IsValidTable refuses tables whose fields would overrun the record.
 */
#include "base/record_fields.h"

#include "tests/params/core/toolkit_fixture.h"
#include "tests/params/core/toolkit_test_json.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace record_fields {
namespace {

using fixture::Get32;
using fixture::kTable;
using fixture::Pattern;
using fixture::Put32;
using Record = std::vector<uint8_t>;

// Only the Outs count slot is set. The other slots keep FieldContext's defaults.
FieldContext Ctx(uint32_t outs) {
  FieldContext ctx;
  ctx.counts[fixture::kOutsSlot] = outs;
  return ctx;
}

// Get and Set default to an Outs count of 16. Get expects the conversion to succeed.
Json::Value Get(const Record& r, const FieldContext& ctx = Ctx(16)) {
  Json::Value obj;
  EXPECT_TRUE(FieldsToJson(kTable, r, obj, ctx));
  return obj;
}

bool Set(Record& r, const std::string& json, const FieldContext& ctx = Ctx(16)) {
  return JsonToFields(kTable, ParseJson(json), r, ctx);
}

// A record whose every field holds a known value.
Record Known() {
  Record r(fixture::kSize, 0);
  r[8] = 200;
  r[9] = 0xFB;
  r[10] = 0xFF, r[11] = 0xFF;
  r[12] = 0xFE, r[13] = 0xFF;
  r[14] = 0x5A;
  r[15] = 9;
  Put32(r, 16, 0xFFFFFFFF);
  Put32(r, 20, static_cast<uint32_t>(-7));
  std::memcpy(&r[24], "abc", 3);
  r[32] = 1;
  r[33] = 33;
  r[34] = 1;
  r[35] = 3;
  for (int i = 0; i < 8; ++i) r[36 + i] = static_cast<uint8_t>(i + 1);
  for (int i = 0; i < 4; ++i) r[44 + i] = static_cast<uint8_t>(10 + i);
  for (int i = 0; i < 4; ++i) r[48 + 2 * i] = static_cast<uint8_t>(20 + i), r[49 + 2 * i] = 1;
  for (int i = 0; i < 12; ++i) r[56 + i] = static_cast<uint8_t>(30 + i);
  for (int i = 0; i < 16; ++i) r[68 + i] = static_cast<uint8_t>(50 + i);
  r[84] = 0xFF, r[85] = 0xFF, r[86] = 2, r[88] = 3, r[90] = 4;
  std::memcpy(&r[92], "ab", 2);
  std::memcpy(&r[96], "cdef", 4);
  r[100] = 10, r[103] = 1;
  Put32(r, 104, 0x80000000u);
  r[108] = 0x01;            // Normal, day 0 slot 0
  r[108 + 48 + 47] = 0x02;  // Motion, day 1 slot 47
  r[444] = 7, r[448] = 8;
  return r;
}

TEST(FieldConverterGet, AnswersEveryKind) {
  // Ctx(3) cuts Outs to its first three bytes. Motion day 1 slot 47 appears as bit 15 of MotionHi
  // (32768). Normal and Motion account for the +2 in the member count. U8 and U16 come back as
  // int, U32 and Flag as uint.
  const Json::Value obj = Get(Known(), Ctx(3));
  const struct {
    const char* key;
    const char* json;
  } expected[] = {
      {"U8", "200"},
      {"I8", "-5"},
      {"U16", "65535"},
      {"I16", "-2"},
      {"Low", "10"},
      {"High", "5"},
      {"RO", "9"},
      {"U32", "4294967295"},
      {"I32", "-7"},
      {"Name", R"("abc")"},
      {"Kept", "33"},
      {"Mode", "1"},
      {"Area", "3"},
      {"Plain", "[1,2,3,4,5,6,7,8]"},
      {"Fixed", "[10,11,12,13]"},
      {"Items", R"([{"item":276},{"item":277},{"item":278},{"item":279}])"},
      {"Grid", "[[30,31,32,33],[34,35,36,37],[38,39,40,41]]"},
      {"Outs", "[50,51,52]"},
      {"Pos", R"([{"x":-1,"y":2},{"x":3,"y":4}])"},
      {"Rows", R"(["ab","cdef"])"},
      {"IP", R"("10.0.0.1")"},
      {"Flag", "1"},
      {"Strided", "[7,8]"},
  };
  for (const auto& e : expected) EXPECT_EQ(Compact(obj[e.key]), e.json) << e.key;
  EXPECT_FALSE(obj.isMember("WO"));  // set only
  EXPECT_EQ(Compact(obj["Normal"][0]), R"({"NormalHi":0,"NormalLo":1})");
  EXPECT_EQ(Compact(obj["Motion"][1]), R"({"MotionHi":32768,"MotionLo":0})");
  EXPECT_EQ(obj["U32"].type(), Json::uintValue);
  EXPECT_EQ(obj["U8"].type(), Json::intValue);
  EXPECT_EQ(obj["U16"].type(), Json::intValue);
  EXPECT_EQ(obj["Flag"].type(), Json::uintValue);
  EXPECT_EQ(obj.size(), std::size(expected) + 2);
}

TEST(FieldConverterGet, ConditionsCountsAndExistingMembers) {
  // Writing into an existing object keeps its other members. Mode 0 hides Area, and a count of 0
  // omits Outs. A record one byte short fails before the output is touched, and an output that is
  // not an object fails.
  Record r = Known();
  r[34] = 0;
  Json::Value obj(Json::objectValue);
  obj["ch"] = 5;
  ASSERT_TRUE(FieldsToJson(kTable, r, obj, Ctx(0)));
  EXPECT_EQ(obj["ch"].asInt(), 5);
  EXPECT_FALSE(obj.isMember("Area"));  // only when Mode is 1
  EXPECT_FALSE(obj.isMember("Outs"));  // count 0, omitted

  const Record shortRecord(fixture::kSize - 1);
  Json::Value untouched;
  EXPECT_FALSE(FieldsToJson(kTable, shortRecord, untouched));
  EXPECT_TRUE(untouched.isNull());
  Json::Value notObject(5);
  EXPECT_FALSE(FieldsToJson(kTable, r, notObject));
}

TEST(FieldConverterSet, RoundTripRestoresEveryFieldByte) {
  // An empty object zeroes every field whose absent rule writes zero. Applying the get answer
  // afterwards restores every byte except WO at 32, which a get never returns.
  Record a = Pattern(3);
  a[34] = 1;  // Area in use
  Put32(a, 0, fixture::kSize);
  const Json::Value json = Get(a);

  Record b = a;
  ASSERT_TRUE(JsonToFields(kTable, Json::Value(Json::objectValue), b, Ctx(16)));
  // The empty set really cleared the fields that absent keys zero.
  EXPECT_EQ(b[8], 0);
  EXPECT_EQ(Get32(b, 16), 0u);
  EXPECT_EQ(b[44], 0);
  EXPECT_EQ(b[92], 0);
  EXPECT_EQ(b[108] & 0x03, 0);
  EXPECT_NE(b, a);

  ASSERT_TRUE(JsonToFields(kTable, json, b, Ctx(16)));
  Record expected = a;
  expected[32] = 0;  // the set-only byte is absent from a get's answer
  EXPECT_EQ(b, expected);
  EXPECT_EQ(Compact(Get(b)), Compact(json));
}

TEST(FieldConverterSet, AbsentKeysFollowTheFieldAndTableRules) {
  // Offset 104 loses only its Flag bit (0x7FFFFFFF), and each schedule byte loses only its low two
  // bits (0xFC). Outs zeroes only as many bytes as the count of 4 allows.
  Record r = Pattern(1);
  const Record before = r;
  ASSERT_TRUE(Set(r, "{}", Ctx(4)));
  EXPECT_EQ(Get32(r, 0), fixture::kSize);    // size written
  EXPECT_EQ(Get32(r, 4), Get32(before, 4));  // channel word kept
  EXPECT_EQ(r[8], 0);
  EXPECT_EQ(r[14], 0);
  EXPECT_EQ(r[15], before[15]);                                   // get only
  EXPECT_EQ(r[33], before[33]);                                   // keep absent
  for (int i = 36; i < 44; ++i) EXPECT_EQ(r[i], before[i]) << i;  // variable-length array: none
  for (int i = 44; i < 68; ++i) EXPECT_EQ(r[i], 0) << i;          // fixed arrays: zero
  for (int i = 68; i < 72; ++i) EXPECT_EQ(r[i], 0) << i;          // 4 outputs: zero
  for (int i = 72; i < 84; ++i) EXPECT_EQ(r[i], before[i]) << i;  // beyond the count: kept
  for (int i = 84; i < 104; ++i) EXPECT_EQ(r[i], 0) << i;         // objects, texts, custom
  EXPECT_EQ(Get32(r, 104), Get32(before, 104) & 0x7FFFFFFFu);
  for (int s = 0; s < 336; ++s) ASSERT_EQ(r[108 + s], before[108 + s] & 0xFC) << s;
  EXPECT_EQ(r[446], before[446]);  // between strided elements
  EXPECT_EQ(r[450], before[450]);

  // Shorter arrays: keep-absent arrays change only what they hold, the others zero the rest.
  r = before;
  // Plain's null element writes 0, and its bytes past the two elements given keep their values.
  // Fixed and Pos zero whatever the JSON leaves out, including Pos's y and its second point.
  ASSERT_TRUE(Set(r, R"({"Plain":[1,null],"Fixed":[9],"Pos":[{"x":5}]})"));
  EXPECT_EQ(r[36], 1);
  EXPECT_EQ(r[37], 0);
  for (int i = 38; i < 44; ++i) EXPECT_EQ(r[i], before[i]) << i;
  EXPECT_EQ(r[44], 9);
  EXPECT_EQ(r[45] | r[46] | r[47], 0);
  EXPECT_EQ(r[84], 5);
  for (int i = 85; i < 92; ++i) EXPECT_EQ(r[i], 0) << i;
}

using namespace fields;
// B overrides the table-wide keep rule. Per the expected record, the size word 8 is written, A
// stays 1, B is zeroed, and C given null stays 3.
constexpr FieldDesc kKeepFields[] = {U8("A", 4), U8("B", 5).ZeroAbsent(), U8("C", 6)};
constexpr RecordTable kKeepTable = RecordOf(kKeepFields, 8, FieldAbsent::kKeep);

TEST(FieldConverterSet, TableWideKeepRule) {
  Record r = {0, 0, 0, 0, 1, 2, 3, 4};
  ASSERT_TRUE(JsonToFields(kKeepTable, ParseJson(R"({"C":null})"), r));
  EXPECT_EQ(r, (Record{8, 0, 0, 0, 1, 0, 3, 4}));
}

TEST(FieldConverterSet, OneBadFieldLeavesTheRecordByteIdentical) {
  const Json::Value good = Get(Pattern(99));
  const struct {
    const char* key;
    const char* bad;
  } cases[] = {
      {"U8", R"("x")"},
      {"U16", "[1]"},
      {"I32", "2147483648"},
      {"U32", "1e300"},
      {"U32", R"("5")"},
      {"Name", "{}"},
      {"Name", "[1]"},
      {"Low", "{}"},
      {"Flag", "true"},  // fine on its own: checked below as the control case
      {"Plain", "[-1]"},
      {"Plain", "5"},
      {"Plain", "[1.5e10]"},
      {"Fixed", R"({"a":1})"},
      {"Items", "[5]"},
      {"Items", R"([{"item":"x"}])"},
      {"Grid", R"([[1],"x"])"},
      {"Grid", R"([[1,2,3,"x"]])"},
      {"Outs", R"([1,2,"x"])"},
      {"Pos", R"([{"x":"a"}])"},
      {"Pos", "[7]"},
      {"Rows", "[[1]]"},
      {"IP", R"("1.2.3")"},
      {"IP", "5"},
      {"Normal", R"([{"NormalLo":"x"}])"},
      {"Motion", "7"},
      {"Strided", "[0,-1e300]"},
  };
  for (const auto& c : cases) {
    // Each case replaces one member of an otherwise valid answer. Wrapping the text in brackets
    // lets ParseJson accept a bare scalar, and [0] takes it back out. Any single refusal must
    // leave all bytes as they were. Flag true is the one accepted case.
    Json::Value json = good;
    json[c.key] = ParseJson(std::string("[") + c.bad + "]")[0];
    Record r = Pattern(5);
    const Record before = r;
    const bool ok = JsonToFields(kTable, json, r, Ctx(16));
    if (std::string(c.key) == "Flag") {
      EXPECT_TRUE(ok);
      EXPECT_NE(r, before);  // the good values do change the record
      continue;
    }
    EXPECT_FALSE(ok) << c.key << " = " << c.bad;
    EXPECT_EQ(r, before) << c.key << " = " << c.bad;
  }
  // A top-level value that is not an object, including an array holding one, is refused and the
  // record is left unchanged.
  for (const char* notObject : {"[]", "5", R"("x")", "[{}]"}) {
    Record r = Pattern(5);
    EXPECT_FALSE(JsonToFields(kTable, ParseJson(notObject), r)) << notObject;
    EXPECT_EQ(r, Pattern(5));
  }
  Record shortRecord(fixture::kSize - 1, 0x44);
  EXPECT_FALSE(JsonToFields(kTable, good, shortRecord));
  EXPECT_EQ(shortRecord, Record(fixture::kSize - 1, 0x44));
}

TEST(FieldConverterSet, TextsAreZeroFilledCutAndNeverReadPastTheField) {
  Record r = Pattern(7);
  // Name fills its 8 bytes with no terminator, so WO's 65 ('A') sits right after it. Each Rows
  // entry is 4 bytes, so "x" is zero-filled and "toolong" is cut to "tool".
  ASSERT_TRUE(Set(r, R"({"Name":"abcdefghij","WO":65,"Rows":["x","toolong"]})"));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&r[24]), 8), "abcdefgh");
  EXPECT_EQ(r[32], 'A');  // the next field, not a terminator
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&r[92]), 8), std::string("x\0\0\0tool", 8));
  const Json::Value obj = Get(r);
  EXPECT_EQ(obj["Name"].asString(), "abcdefgh");
  EXPECT_EQ(Compact(obj["Rows"]), R"(["x","tool"])");

  // A number or a boolean is written as its text, and an absent Name clears the field.
  ASSERT_TRUE(Set(r, R"({"Name":12})"));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&r[24]), 8),
            std::string("12\0\0\0\0\0\0", 8));
  ASSERT_TRUE(Set(r, R"({"Name":true})"));
  EXPECT_EQ(Get(r)["Name"].asString(), "true");
  ASSERT_TRUE(Set(r, "{}"));
  EXPECT_EQ(Get(r)["Name"].asString(), "");
}

TEST(FieldConverterSet, ArraysNeverPassTheirField) {
  const Record a = Pattern(11);
  // A count of 255 is clamped to the 16 elements of Outs. On a set, every array stops at its
  // field. Pos writes x at 84 and 88 and zeroes y. Strided writes 444 and 448 and leaves 446 and
  // 447 as they were.
  Json::Value json = Get(a, Ctx(255));
  ASSERT_EQ(json["Outs"].size(), 16u);  // a count of 255 is clamped on get

  Json::Value longOuts(Json::arrayValue);
  for (int i = 0; i < 300; ++i) longOuts.append(1);
  json["Outs"] = longOuts;
  json["Plain"] = ParseJson("[9,9,9,9,9,9,9,9,9,9,9,9,9,9,9,9,9,9,9,9]");
  json["Grid"] =
      ParseJson("[[6,6,6,6,6,6],[6,6,6,6,6,6],[6,6,6,6,6,6],[6,6,6,6,6,6],[6,6,6,6,6,6]]");
  json["Pos"] = ParseJson(R"([{"x":1},{"x":1},{"x":1},{"x":1}])");
  json["Strided"] = ParseJson("[1,1,1]");
  Record r = a;
  ASSERT_TRUE(JsonToFields(kTable, json, r, Ctx(255)));
  Record expected = a;
  Put32(expected, 0, fixture::kSize);
  expected[32] = 0;  // set-only, absent
  for (int i = 36; i < 44; ++i) expected[i] = 9;
  for (int i = 56; i < 68; ++i) expected[i] = 6;
  for (int i = 68; i < 84; ++i) expected[i] = 1;
  for (int i = 84; i < 92; ++i) expected[i] = (i % 4 == 0) ? 1 : 0;
  expected[444] = 1, expected[445] = 0, expected[448] = 1, expected[449] = 0;
  EXPECT_EQ(r, expected);

  // A count below the field: entries beyond the page's array zero, beyond the count untouched.
  r = a;
  json["Outs"] = ParseJson("[4,4]");
  // With a count of 4, [4,4] fills 68 and 69 and zeroes 70 and 71, and 72..83 keep their bytes.
  ASSERT_TRUE(JsonToFields(kTable, json, r, Ctx(4)));
  EXPECT_EQ(r[68], 4);
  EXPECT_EQ(r[69], 4);
  EXPECT_EQ(r[70] | r[71], 0);
  for (int i = 72; i < 84; ++i) EXPECT_EQ(r[i], a[i]) << i;
}

TEST(FieldConverterSet, BitsAndNumbersAreCutToTheirField) {
  Record r(fixture::kSize, 0);
  Put32(r, 104, 0x12345678);
  // Low 18 keeps 18 & 0xF = 2, and High 1 adds 0x10, giving 0x12. Flag sets only 0x80000000. 300
  // wraps to 44, 70000 to 4464, and -32769 to 0x7FFF. U32 -1 is stored as 0xFFFFFFFF.
  ASSERT_TRUE(Set(r, R"({"Low":18,"High":1,"Flag":1,"U8":300,"I8":-1,"U16":70000,"I16":-32769})"));
  EXPECT_EQ(r[14], 0x12);
  EXPECT_EQ(Get32(r, 104), 0x92345678u);
  EXPECT_EQ(r[8], 44);
  EXPECT_EQ(r[9], 0xFF);
  EXPECT_EQ(r[10] | (r[11] << 8), 4464);
  EXPECT_EQ(r[12] | (r[13] << 8), 0x7FFF);
  ASSERT_TRUE(Set(r, R"({"Flag":0,"U32":-1})"));
  EXPECT_EQ(Get32(r, 104), 0x12345678u);
  EXPECT_EQ(Get32(r, 16), 0xFFFFFFFFu);
}

TEST(FieldConverterSet, ConditionsSeeTheRecordAsEditedSoFar) {
  Record r(fixture::kSize, 0);
  // Mode is written before Area is checked, so Area 5 lands in the same set. After Mode 0, Area 6
  // is skipped. A skipped field's value is never converted, so the text is not refused.
  ASSERT_TRUE(Set(r, R"({"Mode":1,"Area":5})"));
  EXPECT_EQ(r[35], 5);
  ASSERT_TRUE(Set(r, R"({"Mode":0,"Area":6})"));
  EXPECT_EQ(r[35], 5);
  r[34] = 0;
  ASSERT_TRUE(Set(r, R"({"Mode":0,"Area":"not read"})"));  // a skipped field is not converted
}

// Every get throws. The set writes 0xAB before it reads x, and asInt throws on a text.
void ThrowingGet(const FieldDesc&, std::span<const uint8_t>, Json::Value&, const FieldContext&) {
  throw std::runtime_error("get");
}
bool ThrowingSet(const FieldDesc&, const Json::Value& object, std::span<uint8_t> bytes,
                 const FieldContext&) {
  bytes[0] = 0xAB;
  return object["x"].asInt() == 1;  // throws on a text
}
constexpr CustomField kThrowing{ThrowingGet, ThrowingSet};
constexpr FieldDesc kThrowingFields[] = {U8("A", 4), Custom("x", 5, 1, kThrowing)};
constexpr RecordTable kThrowingTable = RecordOf(kThrowingFields, 8);

TEST(FieldConverter, NothingThrowsOutOfTheConverter) {
  Record r = {1, 2, 3, 4, 5, 6, 7, 8};
  Json::Value obj;
  // Both throws become false returns, and the failed set leaves even the byte that ThrowingSet
  // wrote untouched. The successful set writes size word 8, A = 9 and 0xAB.
  EXPECT_FALSE(FieldsToJson(kThrowingTable, r, obj));
  EXPECT_FALSE(JsonToFields(kThrowingTable, ParseJson(R"({"A":9,"x":"text"})"), r));
  EXPECT_EQ(r, (Record{1, 2, 3, 4, 5, 6, 7, 8}));
  EXPECT_TRUE(JsonToFields(kThrowingTable, ParseJson(R"({"A":9,"x":1})"), r));
  EXPECT_EQ(r, (Record{8, 0, 0, 0, 9, 0xAB, 7, 8}));
}

// Malformed tables are refused at compile time (RecordOf would not build).
constexpr FieldDesc kOverrun[] = {U32("A", 6)};
// A U32 at offset 6 needs 10 bytes. The other cases refuse an overrunning array, rows, object
// array or schedule, a mask wider than one byte, a stride of 2 under a 4-byte element, a count
// slot out of range, a null key and a zero-length text. The schedule at 8 needs 8 + 336 = 344
// bytes.
static_assert(!IsValidTable(RecordTable{kOverrun, 1, 8, true, FieldAbsent::kWriteZero}));
static_assert(IsValidTable(RecordTable{kOverrun, 1, 10, true, FieldAbsent::kWriteZero}));
constexpr FieldDesc kArrayOverrun[] = {U16("A", 4).Array(3)};
static_assert(!IsValidTable(RecordTable{kArrayOverrun, 1, 9, true, FieldAbsent::kWriteZero}));
constexpr FieldDesc kRowsOverrun[] = {U8("A", 4).Array(2).Rows(3, 4)};
static_assert(!IsValidTable(RecordTable{kRowsOverrun, 1, 13, true, FieldAbsent::kWriteZero}));
static_assert(IsValidTable(RecordTable{kRowsOverrun, 1, 14, true, FieldAbsent::kWriteZero}));
constexpr FieldDesc kBadMask[] = {Bits("A", 4, 1, 0x100)};
static_assert(!IsValidTable(RecordTable{kBadMask, 1, 8, true, FieldAbsent::kWriteZero}));
constexpr FieldDesc kStrideTooSmall[] = {U32("A", 4).Array(2, 2)};
static_assert(!IsValidTable(RecordTable{kStrideTooSmall, 1, 64, true, FieldAbsent::kWriteZero}));
constexpr FieldDesc kBadSlot[] = {U8("A", 4).Array(2).CountFrom(kFieldCountSlots)};
static_assert(!IsValidTable(RecordTable{kBadSlot, 1, 64, true, FieldAbsent::kWriteZero}));
constexpr FieldDesc kNoKey[] = {U8(nullptr, 4)};
static_assert(!IsValidTable(RecordTable{kNoKey, 1, 64, true, FieldAbsent::kWriteZero}));
constexpr FieldDesc kEmptyText[] = {Text("A", 4, 0)};
static_assert(!IsValidTable(RecordTable{kEmptyText, 1, 64, true, FieldAbsent::kWriteZero}));
constexpr FieldDesc kSubOverrun[] = {Object("P", 60, fixture::kPoint).Array(2)};
static_assert(!IsValidTable(RecordTable{kSubOverrun, 1, 64, true, FieldAbsent::kWriteZero}));
constexpr FieldDesc kScheduleOverrun[] = {Schedule(8, fixture::kSchedule)};
static_assert(!IsValidTable(RecordTable{kScheduleOverrun, 1, 343, true, FieldAbsent::kWriteZero}));
static_assert(IsValidTable(RecordTable{kScheduleOverrun, 1, 344, true, FieldAbsent::kWriteZero}));

}  // namespace
}  // namespace record_fields
