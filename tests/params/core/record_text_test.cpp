// The direct writer against the tree and jsoncpp's writer, on random records
// of tables that use every kind of field, equal keys, conditions and extra
// members.
#include "base/record_text.h"

#include <gtest/gtest.h>
#include <json/json.h>

#include <random>
#include <string>
#include <vector>

#include "params/core/list_page.h"
#include "params/core/param_json.h"
#include "tests/params/core/toolkit_fixture.h"

namespace record_text {
namespace {

using namespace fields;
using Record = std::vector<uint8_t>;

// The fixture's table without its custom field (which sends a table through
// the tree), plus keys that collide: with each other, with "ch" and through
// a condition.
constexpr FieldDesc kDirectFields[] = {
    U8("U8", 8),
    I8("I8", 9),
    U16("U16", 10),
    I16("I16", 12),
    Bits("Low", 14, 1, 0x0F),
    Bits("High", 14, 1, 0xF0),
    U8("RO", 15).GetOnly(),
    U32("U32", 16),
    I32("I32", 20),
    Text("Name", 24, 8),
    U8("WO", 32).SetOnly(),
    U8("Mode", 34),
    U8("Area", 35).GetIf(fixture::AreaInUse),
    U8("Dup", 33),
    U8("Dup", 36).GetIf(fixture::AreaInUse),
    U8("ch", 37),
    U8("Fixed", 44).Array(4),
    U16("Items", 48).Array(4).Items(),
    U8("Grid", 56).Array(4).Rows(3),
    U8("Outs", 68).Array(16).CountFrom(fixture::kOutsSlot).OmitEmpty(),
    Object("Pos", 84, fixture::kPoint).Array(2),
    Object("One", 84, fixture::kPoint),
    Text("Rows", 92, 4).Array(2),
    Bits("Flag", 104, 4, 0x80000000u),
    Schedule(108, fixture::kSchedule),
    U16("Strided", 444).Array(2, 4),
    Text("", 450, 2),
};
// Every record checked against this table is fixture::kSize bytes; a record one byte shorter is
// refused below.
constexpr RecordTable kDirect = RecordOf(kDirectFields, fixture::kSize);

std::string TreeText(const RecordTable& table, const Record& record, const FieldContext& ctx,
                     std::span<const ExtraMember> leading, std::span<const ExtraMember> trailing) {
  // Leading extras, then the fields, then trailing extras all go into one jsoncpp object, so a
  // trailing extra replaces whatever the fields wrote under its key.
  Json::Value object(Json::objectValue);
  for (const ExtraMember& m : leading) object[m.key] = static_cast<Json::Int64>(m.value);
  EXPECT_TRUE(FieldsToJson(table, record, object, ctx));
  for (const ExtraMember& m : trailing) object[m.key] = static_cast<Json::Int64>(m.value);
  std::string text = WriteParamJson(object);
  // Drops the last character WriteParamJson writes, the newline that also ends "[]\n" below, which
  // the text FieldsToJsonText appends must match without.
  text.pop_back();
  return text;
}

Record RandomRecord(std::mt19937& random) {
  constexpr uint8_t kOdd[] = {'"',  '\\', '/',  '\b', '\f', '\n', '\r', '\t', 0x01,
                              0x7F, 0x80, 0xC3, 0xA9, 0xE2, 0x82, 0xAC, 0xF0, 0xFF};
  Record r(fixture::kSize);
  for (uint8_t& b : r) {
    // Each byte is 30% zero, 30% printable 0x20 to 0x7E, 20% a byte from kOdd and 20% any byte.
    const unsigned pick = random() % 10;
    b = pick < 3   ? 0
        : pick < 6 ? static_cast<uint8_t>(0x20 + random() % 0x5F)
        : pick < 8 ? kOdd[random() % std::size(kOdd)]
                   : static_cast<uint8_t>(random());
  }
  // The condition's byte in and out of its range.
  r[34] = static_cast<uint8_t>(random() % 3);
  return r;
}

TEST(RecordText, MatchesTheTreeOnRandomRecords) {
  const ExtraMember ch{"ch", 7};
  const ExtraMember negative{"ch", -3};
  const ExtraMember mode{"Mode", 99};
  const ExtraMember first{"A", 1};
  const ExtraMember last{"zz", 2};
  const ExtraMember dup{"Dup", 5};
  struct Extras {
    std::vector<ExtraMember> leading, trailing;
  };
  // The pairs mix repeated keys, a negative value and keys equal to fields ("ch", "Mode", "Dup"),
  // and put "A" and "zz" both before and after the fields.
  const std::vector<Extras> extras = {
      {{}, {}},    {{ch}, {}},  {{negative}, {mode}},   {{mode}, {}},      {{first}, {last}},
      {{}, {dup}}, {{dup}, {}}, {{ch, ch}, {dup, dup}}, {{last}, {first}}, {{ch, mode}, {ch}},
  };
  std::mt19937 random(20261214);
  // Both tables draw from one random stream; kTable adds the IP field, whose text comes through
  // its hooks.
  for (const RecordTable* table : {&kDirect, &fixture::kTable}) {
    for (int round = 0; round < 300; ++round) {
      const Record record = RandomRecord(random);
      FieldContext ctx;
      ctx.counts[fixture::kOutsSlot] = random() % 20;
      const Extras& e = extras[static_cast<size_t>(round) % extras.size()];
      // The leading "prefix" checks that the writer appends to the string instead of replacing it;
      // substr(6) removes it again.
      std::string text = "prefix";
      ASSERT_TRUE(FieldsToJsonText(*table, record, ctx, text, e.leading, e.trailing));
      ASSERT_EQ(text.substr(6), TreeText(*table, record, ctx, e.leading, e.trailing))
          << "round " << round;
    }
  }
}

TEST(RecordText, ListAnswerMatchesTheArrayWriter) {
  std::mt19937 random(7);
  RecordList records(fixture::kSize);
  for (int i = 0; i < 5; ++i) records.Append(RandomRecord(random).data());
  FieldContext ctx;
  ctx.counts[fixture::kOutsSlot] = 3;
  // The list writer is checked with and without the channel key; true maps to ChannelKey::kWrite.
  for (const bool withChannel : {true, false}) {
    Json::Value all;
    ASSERT_TRUE(RecordsToJsonArray(kDirect, records, ctx, all,
                                   withChannel ? ChannelKey::kWrite : ChannelKey::kNone));
    std::string text;
    ASSERT_TRUE(RecordsToJsonText(kDirect, records, ctx, withChannel, text));
    EXPECT_EQ(text, WriteParamJson(all));
  }
  std::string empty;
  // An empty list still writes the brackets and the final newline.
  ASSERT_TRUE(RecordsToJsonText(kDirect, RecordList(fixture::kSize), ctx, true, empty));
  EXPECT_EQ(empty, "[]\n");
}

TEST(RecordText, ShortRecordWritesNothing) {
  const Record shorter(fixture::kSize - 1, 0);
  std::string text = "kept";
  // Both tables refuse a record one byte short of fixture::kSize and must leave the string as it
  // was.
  EXPECT_FALSE(FieldsToJsonText(kDirect, shorter, {}, text));
  EXPECT_FALSE(FieldsToJsonText(fixture::kTable, shorter, {}, text));
  EXPECT_EQ(text, "kept");
}

}  // namespace
}  // namespace record_text
