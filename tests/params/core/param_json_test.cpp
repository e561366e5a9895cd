// Page answers posted as they were written: the check that vouches for a text
// being the writer's own, and the event data made from an answer, which must
// be byte for byte what parsing and writing the answer again gives.
#include <gtest/gtest.h>

#include <string>

#include "params/core/param_json.h"
#include "params/core/param_manager.h"
#include "tests/support/param_test_support.h"

namespace {

struct Case {
  const char* text;
  bool written;  // what IsWrittenParamJson must say
};

// Texts the writer writes, and near misses that the reader takes but the
// writer would write otherwise (or that the reader refuses).
const Case kCases[] = {
    {"{}\n", true},
    {"[]", true},
    {"{\"a\":1,\"b\":[true,false,null],\"c\":{\"d\":\"x\"}}\n", true},
    {"[{\"Value\":-12,\"ch\":0},{\"Value\":123456789012345678,\"ch\":1}]\n", true},
    {"\"\\\"\\\\\\b\\f\\n\\r\\t/\\u0001\\u001f\x7f\\u00e9\\uffff\\ud83d\\ude00\"\n", true},
    {"{\"A\":1,\"B\":2,\"a\":3,\"ab\":4,\"b\":5}", true},  // byte order, a prefix first
    {"0", true},
    {"{\"b\":1,\"a\":2}\n", false},  // key order
    {"{\"a\":1,\"a\":2}\n", false},  // a key twice
    {"{ \"a\":1}\n", false},         // white space
    {"[1]\n\n", false},              // two line feeds
    {"[1] x", false},                // trailing text
    {"[1,]", false},
    {"{\"a\":1,}", false},
    {"-0", false},
    {"01", false},
    {"1.0", false},  // reals: never vouched for
    {"1e2", false},
    {"1234567890123456789", false},  // 19 digits
    {"\"\\u00E9\"", false},          // upper-case hex
    {"\"\\u0041\"", false},          // written as "A"
    {"\"\\u000a\"", false},          // written as \n
    {"\"\\/\"", false},              // written as /
    {"\"\xc3\xa9\"", false},         // written escaped
    {"\"\\ud83d\"", false},          // a lone surrogate
    {"\"\\ude00\\ud83d\"", false},
    {"\"a\tb\"", false},
    {"{\"\\u00e9\":1}", false},  // escaped keys: not vouched for
    {"[1] // note", false},
    {"\"open", false},
    {"tru", false},
    {"", false},
    {"not json", false},
};

TEST(WrittenParamJson, VouchesOnlyForTheWritersOwnText) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(IsWrittenParamJson(c.text), c.written);
    if (!c.written) continue;
    Json::Value value;
    ASSERT_TRUE(ParseParamJson(c.text, value));
    std::string text = c.text;
    if (text.back() != '\n') text += '\n';
    EXPECT_EQ(WriteParamJson(value), text);
  }
}

TEST(WrittenParamJson, DeepNestingIsLeftToTheReader) {
  for (int depth : {64, 65, 2000}) {
    SCOPED_TRACE(depth);
    const std::string text = std::string(depth, '[') + std::string(depth, ']');
    EXPECT_EQ(IsWrittenParamJson(text), depth <= 64);
    EXPECT_EQ(GetResultData(text), param_test::TreeResultData(text));
  }
}

TEST(WrittenParamJson, EventDataIsWhatTheTreeWouldGive) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(GetResultData(c.text), param_test::TreeResultData(c.text));
  }
  for (const char* plain : {"err", "suc", "null\n", "\"err\"\n"}) {
    EXPECT_EQ(GetResultData(plain), param_test::TreeResultData(plain)) << plain;
  }
}

}  // namespace
