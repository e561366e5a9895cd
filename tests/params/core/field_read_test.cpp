/*
 * Tests the JSON reading helpers: ReadFieldNumber under its three rules, ReadFieldText,
 * ReadFieldBool and JsonMember. Each case is parsed as the only element of an array and then taken
 * back out. Each helper reports success through its return value.
 */
#include "base/json_read.h"

#include "tests/params/core/toolkit_test_json.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace field_read {
namespace {

using Bits = std::optional<uint32_t>;
// Marks a case where the read must fail.
constexpr std::nullopt_t kFail = std::nullopt;

Bits Read(const Json::Value& v, FieldRead rule) {
  // The sentinel shows any write made by a failing read.
  uint32_t bits = 0xDEADBEEF;
  if (!ReadFieldNumber(v, rule, bits)) {
    EXPECT_EQ(bits, 0xDEADBEEFu) << "failure must leave the output alone";
    return kFail;
  }
  return bits;
}

TEST(FieldRead, NumberRulesTable) {
  struct Case {
    const char* json;
    Bits asInt;
    Bits asUInt;
    Bits low32;
  };
  // kAsInt accepts the signed 32-bit range and gives its two's complement, so -1 gives 0xFFFFFFFF.
  // kAsUInt accepts 0 to 4294967295. kLow32OfReal takes the low 32 bits of any value in the signed
  // 64-bit range, so 4294967297 gives 1 and -2147483649 gives 0x7FFFFFFF. Reals truncate toward
  // zero, so -3.9 gives -3, but the range check sees the real value: 2147483647.5 fails kAsInt.
  // Booleans and null read as 1 or 0.
  const Case cases[] = {
      {"5", 5u, 5u, 5u},
      {"-1", 0xFFFFFFFFu, kFail, 0xFFFFFFFFu},
      {"-128", 0xFFFFFF80u, kFail, 0xFFFFFF80u},
      {"2147483647", 2147483647u, 2147483647u, 2147483647u},
      {"2147483648", kFail, 2147483648u, 2147483648u},
      {"-2147483648", 0x80000000u, kFail, 0x80000000u},
      {"-2147483649", kFail, kFail, 0x7FFFFFFFu},
      {"4294967295", kFail, 0xFFFFFFFFu, 0xFFFFFFFFu},
      {"4294967296", kFail, kFail, 0u},
      {"4294967297", kFail, kFail, 1u},
      {"9223372036854775807", kFail, kFail, 0xFFFFFFFFu},
      {"-9223372036854775808", kFail, kFail, 0u},
      {"18446744073709551615", kFail, kFail, kFail},
      {"3.9", 3u, 3u, 3u},
      {"-3.9", 0xFFFFFFFDu, kFail, 0xFFFFFFFDu},
      {"-0.5", 0u, kFail, 0u},
      {"2147483647.5", kFail, 2147483647u, 2147483647u},
      {"4294967295.5", kFail, kFail, 0xFFFFFFFFu},
      {"4294967296.0", kFail, kFail, 0u},
      {"1e300", kFail, kFail, kFail},
      {"-1e300", kFail, kFail, kFail},
      {"9.3e18", kFail, kFail, kFail},
      {"true", 1u, 1u, 1u},
      {"false", 0u, 0u, 0u},
      {"null", 0u, 0u, 0u},
      {"\"7\"", kFail, kFail, kFail},
      {"\"\"", kFail, kFail, kFail},
      {"[1]", kFail, kFail, kFail},
      {"{}", kFail, kFail, kFail},
  };
  for (const Case& c : cases) {
    const Json::Value v = ParseJson(std::string("[") + c.json + "]")[0];
    EXPECT_EQ(Read(v, FieldRead::kAsInt), c.asInt) << c.json;
    EXPECT_EQ(Read(v, FieldRead::kAsUInt), c.asUInt) << c.json;
    EXPECT_EQ(Read(v, FieldRead::kLow32OfReal), c.low32) << c.json;
  }
}

TEST(FieldRead, TextFollowsAsStringWithoutThrowing) {
  const struct {
    const char* json;
    std::optional<std::string> text;
  } cases[] = {
      {"null", ""},     {"\"abc\"", "abc"}, {"12", "12"},         {"-3", "-3"},
      {"true", "true"}, {"false", "false"}, {"[]", std::nullopt}, {"{\"a\":1}", std::nullopt},
  };
  // Null reads as empty text, and numbers and booleans read as their JSON spelling; arrays and
  // objects fail.
  for (const auto& c : cases) {
    std::string text = "untouched";
    const bool ok = ReadFieldText(ParseJson(std::string("[") + c.json + "]")[0], text);
    EXPECT_EQ(ok, c.text.has_value()) << c.json;
    if (c.text) {
      EXPECT_EQ(text, *c.text) << c.json;
    }
  }
  // A string holding a zero byte keeps all three bytes.
  std::string withZero;
  ASSERT_TRUE(ReadFieldText(Json::Value(std::string("a\0b", 3)), withZero));
  EXPECT_EQ(withZero.size(), 3u);
}

TEST(FieldRead, FlagFollowsAsBoolWithoutThrowing) {
  const struct {
    const char* json;
    std::optional<bool> flag;
  } cases[] = {
      {"null", false},       {"true", true},       {"false", false}, {"0", false},
      {"-2", true},          {"0.0", false},       {"0.25", true},   {"\"1\"", std::nullopt},
      {"[1]", std::nullopt}, {"{}", std::nullopt},
  };
  // Numbers are true when nonzero, 0.25 included, and null is false; strings, arrays and objects
  // fail and leave the flag true.
  for (const auto& c : cases) {
    bool flag = true;
    const bool ok = ReadFieldBool(ParseJson(std::string("[") + c.json + "]")[0], flag);
    EXPECT_EQ(ok, c.flag.has_value()) << c.json;
    EXPECT_EQ(flag, c.flag.value_or(true)) << c.json;  // failure leaves it alone
  }
}

// A member of anything but an object, or a member asked for by a null name, reads as a null value.
TEST(FieldRead, MemberOfNonObjectIsNull) {
  EXPECT_TRUE(JsonMember(Json::Value(5), "a").isNull());
  EXPECT_TRUE(JsonMember(ParseJson("[1]"), "a").isNull());
  EXPECT_TRUE(JsonMember(ParseJson("{\"a\":1}"), nullptr).isNull());
  EXPECT_EQ(JsonMember(ParseJson("{\"a\":1}"), "a").asInt(), 1);
}

}  // namespace
}  // namespace field_read
