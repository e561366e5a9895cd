// The direct set reader against the tree path (jsoncpp's reader, then the
// converter): on random and malformed texts both accept and refuse the same
// sets and write the same bytes; the reader leaves what it is unsure of.
#include "base/record_reader.h"

#include <gtest/gtest.h>
#include <json/json.h>

#include <random>
#include <string>
#include <vector>

#include "params/core/list_page.h"
#include "params/core/param_json.h"
#include "tests/params/core/toolkit_fixture.h"

namespace record_reader {
namespace {

using namespace fields;
using Record = std::vector<uint8_t>;

// The fixture's table without its schedule and custom field (they send a set
// through the tree), with keys shared by two fields and a kept grid.
constexpr FieldDesc kReaderFields[] = {
    U8("U8", 8),
    I8("I8", 9),
    U16("U16", 10),
    I16("I16", 12),
    Bits("Low", 14, 1, 0x0F),
    Bits("High", 14, 1, 0xF0),
    U8("RO", 15).GetOnly(),
    U32("U32", 16).Read(FieldRead::kLow32OfReal),
    I32("I32", 20),
    Text("Name", 24, 8),
    U8("WO", 32).SetOnly(),
    U8("Kept", 33).KeepAbsent(),
    U8("Mode", 34),
    U8("Area", 35).GetIf(fixture::AreaInUse).SetIf(fixture::AreaInUse),
    U8("Plain", 36).Array(8).Read(FieldRead::kAsUInt).KeepAbsent(),
    U8("Fixed", 44).Array(4),
    U16("Items", 48).Array(4).Items(),
    U8("Grid", 56).Array(4).Rows(3),
    U8("Outs", 68).Array(16).CountFrom(fixture::kOutsSlot).OmitEmpty(),
    Object("Pos", 84, fixture::kPoint).Array(2),
    Text("Rows", 92, 4).Array(2),
    U8("Dup", 100),
    U8("Dup", 101).KeepAbsent(),
    Bits("Flag", 104, 4, 0x80000000u),
    Object("One", 108, fixture::kPoint),
    U8("Kept2", 112).Array(3).Rows(2).KeepAbsent(),
    U16("Strided", 444).Array(2, 4),
};
// Every record checked against this table is fixture::kSize (452) bytes, the length that
// fixture::Pattern produces.
constexpr RecordTable kReader = RecordOf(kReaderFields, fixture::kSize);

// This is the number of records in every starting list. The random test trims each answer to
// between 1 and kCached elements.
constexpr size_t kCached = 3;

// Record i of the list is Pattern(seed + i); the uint8_t cast wraps, so seed 255 gives 255, 0, 1.
// Two calls with one seed give equal bytes, which gives each path in Compare the same start and a
// baseline for "left unchanged".
RecordList Cached(uint8_t seed) {
  RecordList records(fixture::kSize);
  for (size_t i = 0; i < kCached; ++i)
    records.Append(fixture::Pattern(static_cast<uint8_t>(seed + i)).data());
  return records;
}

// Copies Count() * RecordSize() bytes, so lists of different lengths compare unequal through
// EXPECT_EQ.
Record Bytes(const RecordList& records) {
  return Record(records.Data(), records.Data() + records.Count() * records.RecordSize());
}

// What the tree path answers for a text, and the records it leaves.
bool TreeSet(const std::string& text, RecordList& records, const FieldContext& ctx) {
  Json::Value value;
  // A parse refusal returns false before the records are touched. Both steps use
  // NullTextRule::kAnyNull, the same rule the page entry gets in Compare.
  if (!ParseSetText(ParamText(text), NullTextRule::kAnyNull, value)) return false;
  return ApplySetText(ParamText::FromValue(value), kReader, records, ctx, NullTextRule::kAnyNull);
}

// direct is true when ApplyArrayTextDirect took the decision itself; accepted holds the tree
// path's answer.
struct Outcome {
  bool direct = false;  // decided by the reader
  bool accepted = false;
};

// Runs the text through the tree, the reader and the page entry; checks they
// agree.
Outcome Compare(const std::string& text, const FieldContext& ctx, uint8_t seed) {
  RecordList tree = Cached(seed);
  const bool treeOk = TreeSet(text, tree, ctx);
  RecordList direct = Cached(seed);
  // A false return means the reader left the text alone. In that case the records must stay
  // exactly as Cached(seed) built them, which the else branch checks.
  const bool decided = ApplyArrayTextDirect(text, kReader, direct, ctx);
  // A text the reader decides must be one the tree accepts, and it must leave the same bytes.
  if (decided) {
    EXPECT_TRUE(treeOk) << text;
    EXPECT_EQ(Bytes(direct), Bytes(tree)) << text;
  } else {
    EXPECT_EQ(Bytes(direct), Bytes(Cached(seed))) << text;
  }
  RecordList entry = Cached(seed);
  // The public entry, given the raw text, must match the tree's answer and bytes, whether or not
  // the reader could decide that text.
  EXPECT_EQ(ApplySetText(ParamText(text), kReader, entry, ctx, NullTextRule::kAnyNull), treeOk)
      << text;
  EXPECT_EQ(Bytes(entry), Bytes(tree)) << text;
  // One object onto one record, as ListSetChannel and BlockSet read it.
  Json::Value object;
  Record one = fixture::Pattern(seed);
  Record viaTree = one;
  // The tree side of the object form needs a parsed, non-empty JSON object before JsonToFields
  // writes onto a copy of Pattern(seed). An array text or {} therefore counts as a tree refusal
  // here.
  const bool objectTreeOk = ParseParamJson(text, object) && object.isObject() && !object.empty() &&
                            JsonToFields(kReader, object, viaTree, ctx);
  // The object reader keeps the same rule as the list reader: it either matches the tree's
  // accepted record or leaves the record untouched.
  if (ApplyObjectTextDirect(text, kReader, one, ctx)) {
    EXPECT_TRUE(objectTreeOk) << text;
    EXPECT_EQ(one, viaTree) << text;
  } else {
    EXPECT_EQ(one, fixture::Pattern(seed)) << text;
  }
  return {decided, treeOk};
}

TEST(RecordReader, MalformedAndEdgeTextsAgreeWithTheTree) {
  // The texts cover spacing, trailing commas, comments, number forms and limits, escapes good and
  // bad, raw control bytes, wrong element and member types, repeated keys, conditional and
  // get-only or set-only fields, and nesting 40 and 2000 deep. The std::string(text, n) forms keep
  // their embedded NUL byte, which a plain literal would stop at.
  const std::vector<std::string> texts = {
      R"([{"U8":1}])",
      R"( [ {"U8" : 1 , "Name":"ab"} ] )",
      "[{\"U8\":1}]\n",
      "[\t{\r\"U8\":1}\n]",
      R"([{"U8":1},])",
      R"([{"U8":1,}])",
      R"([{"U8":1}] x)",
      R"([{"U8":1} /* c */])",
      R"([{"U8":1.5}])",
      R"([{"U8":1e2}])",
      R"([{"U8":"1"}])",
      R"([{"U8":300}])",
      R"([{"U8":-}])",
      R"([{"U8":01}])",
      R"([{"U8":+1}])",
      R"([{"U8":tru}])",
      R"([{"U8":true,"I8":false,"U16":null}])",
      R"([{"I32":2147483648}])",
      R"([{"I32":-2147483648}])",
      R"([{"U32":-1}])",
      R"([{"U32":4294967297}])",
      R"([{"U32":123456789012345678}])",
      R"([{"U32":1234567890123456789}])",
      R"([{"U32":99999999999999999999}])",
      R"([{"Plain":[-1]}])",
      R"([{"Plain":[4294967295]}])",
      R"([{"Name":"a\u0041"}])",
      R"([{"Name":"\u00e9\u20AC\u0000x"}])",
      R"([{"Name":"\ud83d\ude00"}])",
      R"([{"Name":"\udc00"}])",
      R"([{"Name":"\ud83d"}])",
      R"([{"Name":"\u12G4"}])",
      R"([{"Name":"\u00"}])",
      R"([{"Name":"\u00)",
      R"([{"Name":"a\"b\\c\/d\n\t"}])",
      R"([{"Name":"\x"}])",
      R"([{"Name":"unterminated}])",
      R"([{"Name":12}])",
      R"([{"Name":["a"]}])",
      R"([{"Rows":["abcdef","\b\f\r"]}])",
      "[{\"Name\":\"a\x01\x7f\xc3\xa9\xff\"}]",
      std::string("[{\"Name\":\"a\0b\"}]", 15),
      std::string("[{\"U8\":1}\0]", 11),
      R"([1])",
      R"([[]])",
      R"([{},{},{},{}])",
      R"([null])",
      R"([null,{"U8":2}])",
      R"([])",
      R"({})",
      R"({"U8":5,"Name":"x"})",
      R"({"U8":"x"})",
      R"("text")",
      "null",
      "null\n",
      "",
      R"([{"Pos":[{"x":1},5]}])",
      R"([{"Pos":[{"x":1,"y":-2},{"y":70000}]}])",
      R"([{"Pos":{"x":1}}])",
      R"([{"One":{"x":-5,"y":7}}])",
      R"([{"One":[1]}])",
      R"([{"Items":[{"item":3},7]}])",
      R"([{"Items":[{"item":3},null,{}]}])",
      R"([{"Items":[{"item":"3"}]}])",
      R"([{"Grid":[[1,2],[3],null]}])",
      R"([{"Grid":[1]}])",
      R"([{"Kept2":[[9]]}])",
      R"([{"Kept2":[null,[1,2,3,4]]}])",
      R"([{"Outs":[1,2,3,4,5]}])",
      R"([{"Dup":4}])",
      R"([{"Dup":4,"Dup":5}])",
      R"([{"U8":{"a":1},"U8":2}])",
      R"([{"U8":2,"U8":{"a":1}}])",
      R"([{"Mode":1,"Area":9}])",
      R"([{"Mode":3,"Area":9}])",
      R"([{"Mode":1,"Area":"x"}])",
      R"([{"Mode":3,"Area":"x"}])",
      R"([{"RO":"x","WO":7}])",
      R"([{"Kept":null,"Plain":[1,2]}])",
      R"([{"Low":31,"High":-1,"Flag":1}])",
      R"([{"Flag":true}])",
      R"([{"Strided":[1,2,3]}])",
      R"([{"zz":[1,{"q":[true]}]}])",
      R"([{"U8":1}]])",
      R"([{"U8":1})",
      R"([{"U8" 1}])",
      R"([{U8:1}])",
      R"([{"U8":1}{"U8":2}])",
      "[{\"U8\":1}\f]",
      "\xef\xbb\xbf[{\"U8\":1}]",
      std::string(40, '[') + std::string(40, ']'),
      std::string(2000, '[') + std::string(2000, ']'),
      "[{\"a\":" + std::string(40, '[') + std::string(40, ']') + "}]",
  };
  FieldContext ctx;
  // Outs takes its element count from slot kOutsSlot; 3 of its 16 elements here.
  ctx.counts[fixture::kOutsSlot] = 3;
  int direct = 0;
  // Every text is run with seed 11, and the loop counts the texts the reader decided.
  for (const std::string& text : texts) direct += Compare(text, ctx, 11).direct ? 1 : 0;
  // The plain texts do not go to the tree.
  for (const char* plain : {R"([{"U8":1}])", R"([null,{"U8":2}])", R"([{"Dup":4,"Dup":5}])",
                            R"([{"Name":"a\"b\\c\/d\n\t"}])", R"([{"U32":-1}])",
                            R"([{"Name":"\u00e9\u20AC\u0000x"}])"}) {
    RecordList records = Cached(1);
    // Only the decision is checked here, because Compare already matched these texts' bytes
    // against the tree.
    EXPECT_TRUE(ApplyArrayTextDirect(plain, kReader, records, ctx)) << plain;
  }
  // More than 30 texts must be decided directly, so a reader that left every text to the tree
  // would fail.
  EXPECT_GT(direct, 30);
}

// Random values in random places of a page's own answer, and random damage
// to its text.
Json::Value RandomValue(std::mt19937& random, int depth) {
  // Picks one of twelve cases: null, a bool, the difference of two 32-bit draws, an integer in
  // [-300, 299], a multiple of 1/8 below 125, a repeated letter up to 11 long, a 64-bit unsigned
  // from two draws, an array (two cases), an {"item": ...} object, or, for the last two cases, an
  // integer in [0, 255].
  switch (random() % 12) {
    case 0:
      return Json::Value();
    case 1:
      return Json::Value(random() % 2 == 0);
    case 2:
      return Json::Value(static_cast<Json::Int64>(static_cast<int64_t>(random()) -
                                                  static_cast<int64_t>(random())));
    case 3:
      return Json::Value(static_cast<Json::Int64>(random() % 600) - 300);
    case 4:
      return Json::Value(static_cast<double>(random() % 1000) / 8.0);
    case 5:
      return Json::Value(std::string(random() % 12, static_cast<char>('a' + random() % 26)));
    case 6:
      return Json::Value(static_cast<Json::UInt64>(random()) << 32 | random());
    case 7:
    case 8: {
      Json::Value array(Json::arrayValue);
      // Arrays hold 0 to 4 elements and stay empty from depth 3 on, which bounds how deep the
      // values nest.
      if (depth < 3) {
        for (unsigned i = random() % 5; i > 0; --i) array.append(RandomValue(random, depth + 1));
      }
      return array;
    }
    case 9: {
      Json::Value item(Json::objectValue);
      item["item"] = RandomValue(random, depth + 1);
      return item;
    }
    default:
      return Json::Value(static_cast<Json::Int>(random() % 256));
  }
}

std::string Damage(std::string text, std::mt19937& random) {
  static const char* const kBits[] = {",",       "]", "}",   "{", "[", "\"",   ":",    " ",   "\\",
                                      "\\u00e9", "/", "1.5", "-", "e", "\x01", "null", "\\n", "0"};
  // The position may equal size(), so an insert can append. At that position delete and overwrite
  // leave the text as it was.
  const size_t at = random() % (text.size() + 1);
  switch (random() % 3) {
    case 0:
      return text.insert(at, kBits[random() % std::size(kBits)]);
    case 1:
      return at < text.size() ? text.erase(at, 1) : text;
    default:
      if (at < text.size()) text[at] = kBits[random() % std::size(kBits)][0];
      return text;
  }
}

TEST(RecordReader, RandomTextsAgreeWithTheTree) {
  // The fixed seed makes every run, and every failure, repeat.
  std::mt19937 random(20261214);
  static const char* const kKeys[] = {"U8",   "I8",    "U16",   "I16",  "Low",     "High",
                                      "U32",  "I32",   "Name",  "Mode", "Area",    "Plain",
                                      "Grid", "Items", "Pos",   "Rows", "Dup",     "One",
                                      "Flag", "Outs",  "Kept2", "Kept", "Strided", "x"};
  int direct = 0, accepted = 0, refused = 0;
  for (int round = 0; round < 1500; ++round) {
    FieldContext ctx;
    // Counts reach 19, past the 16 elements Outs has.
    ctx.counts[fixture::kOutsSlot] = random() % 20;
    const uint8_t seed = static_cast<uint8_t>(random());
    RecordList answer = Cached(static_cast<uint8_t>(random()));
    Json::Value all;
    // Each round starts from what RecordsToJsonArray writes for a fresh list.
    ASSERT_TRUE(RecordsToJsonArray(kReader, answer, ctx, all));
    // The answer is cut to 1 to kCached (3) elements, so the text can be shorter than the list it
    // is applied to.
    all.resize(1 + random() % kCached);
    for (unsigned edits = random() % 4; edits > 0; --edits) {
      Json::Value& element = all[static_cast<Json::ArrayIndex>(random() % all.size())];
      // One edit in twenty turns a whole element into null. The others set one key, possibly "x",
      // which is not a field of this table, to a random value.
      if (random() % 20 == 0) {
        element = Json::Value();
        continue;
      }
      element[kKeys[random() % std::size(kKeys)]] = RandomValue(random, 0);
    }
    std::string text = WriteParamJson(all);
    // Every third round damages the text and every tenth damages it again. A round that is a
    // multiple of 7 then replaces it with the styled writer's output of the undamaged value.
    if (round % 3 == 0) text = Damage(text, random);
    if (round % 10 == 0) text = Damage(text, random);
    if (round % 7 == 0) text = Json::StyledWriter().write(all);
    const Outcome outcome = Compare(text, ctx, seed);
    direct += outcome.direct ? 1 : 0;
    (outcome.accepted ? accepted : refused) += 1;
  }
  // The mix exercises both the reader and the tree's refusals.
  EXPECT_GT(direct, 400);
  // Damage and bad values must reach the tree's refusal often.
  EXPECT_GT(refused, 200);
  // Every decided text is also accepted, so accepted can only exceed direct if some accepted texts
  // were left to the tree.
  EXPECT_GT(accepted, direct);
}

}  // namespace
}  // namespace record_reader
