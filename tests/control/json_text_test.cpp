/*
 * Tests the text and JSON helpers the control relies on. Reply builders write compact, key-sorted
 * JSON as UTF-16 text. Converters move text between UTF-16, UTF-8 and Windows-1252; ParseJsonW
 * reads UTF-16 JSON; and readers pull typed fields, array elements, paths and colours out of
 * parsed values. Table-driven cases pin behaviour on edge input. Most converters stop at an
 * embedded NUL, and invalid UTF-8 and lone surrogates become U+FFFD, or "?" in ANSI. The field
 * readers return the caller's default instead of throwing on missing, mistyped or out-of-range
 * values.
 */
#include "base/json_text.h"

#include "platform/sys/utf16.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

using namespace std::string_literals;

// Json::Reader is deprecated, hence the silenced warning. A failed parse marks the test failed,
// with the text shown in UTF-8, but root is still returned so the caller's checks run.
Json::Value Parse(const std::u16string& text) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  Json::Reader reader;
#pragma GCC diagnostic pop
  Json::Value root;
  EXPECT_TRUE(ParseJsonW(reader, text, root)) << std::string(WideToUtf8(text));
  return root;
}

// ---- reply builders ----

TEST(ReplyBuilders, WriteCompactSortedTextWithLineFeed) {
  // MakeResultCode puts the quoted string "null" in Data. MakeResultJson with a null value writes
  // a bare JSON null instead.
  EXPECT_EQ(MakeResultCode(3), u"{\"Code\":3,\"Data\":\"null\"}\n");
  EXPECT_EQ(MakeResultCode(-1), u"{\"Code\":-1,\"Data\":\"null\"}\n");

  Json::Value obj(Json::objectValue);
  obj["b"] = 1;
  obj["a"] = 2;
  // "b" is set first but written second, because the writer sorts keys.
  EXPECT_EQ(MakeResultJson(0, obj), u"{\"Code\":0,\"Data\":{\"a\":2,\"b\":1}}\n");

  EXPECT_EQ(MakeResultJson(2, Json::Value()), u"{\"Code\":2,\"Data\":null}\n");

  Json::Value arr(Json::arrayValue);
  arr.append(1);
  arr.append("x");
  arr.append(Json::Value());
  EXPECT_EQ(MakeResultJson(1, arr), u"{\"Code\":1,\"Data\":[1,\"x\",null]}\n");

  // Members holding null are kept, not dropped.
  Json::Value withNull(Json::objectValue);
  withNull["k"] = Json::Value();
  EXPECT_EQ(MakeResultJson(0, withNull), u"{\"Code\":0,\"Data\":{\"k\":null}}\n");
}

TEST(ReplyBuilders, DataIsCopiedAndTextSurvivesRoundTrip) {
  Json::Value data(Json::objectValue);
  data["Name"] =
      "\xC5\x81\xC3\xB3"
      "d\xC5\xBA";  // "Łódź"
  const std::u16string reply = MakeResultJson(0, data);
  // The reply is finished text by now, so changing data afterwards must not show up when it is
  // parsed back.
  data["Name"] = "changed";
  const Json::Value back = Parse(reply);
  EXPECT_EQ(back["Code"].asInt(), 0);
  EXPECT_EQ(JsonValueToWString(back["Data"]["Name"]), u"\u0141\u00F3d\u017A");
}

TEST(JsonWriteW, UsesTheGivenWriter) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  Json::FastWriter writer;
  // With the caller's writer told to omit it, no line feed is written; the one-argument overload
  // uses its own writer, which appends one.
  writer.omitEndingLineFeed();
#pragma GCC diagnostic pop
  Json::Value v(Json::objectValue);
  v["x"] = true;
  EXPECT_EQ(JsonWriteW(writer, v), u"{\"x\":true}");
  EXPECT_EQ(JsonWriteW(v), u"{\"x\":true}\n");
}

// ---- UTF-16 -> UTF-8 ----

TEST(WideToUtf8, Table) {
  struct Case {
    std::u16string in;
    std::string out;
  };
  // A NUL ends the input, even a leading one. Each lone surrogate becomes one U+FFFD, which is
  // three bytes in UTF-8. A high surrogate followed by a valid pair gives one replacement and then
  // the pair's character.
  const std::vector<Case> cases = {
      {u"", ""},
      {u"abc", "abc"},
      {u"\u00E9", "\xC3\xA9"},
      {u"\u20AC", "\xE2\x82\xAC"},
      {u"\uFFFF", "\xEF\xBF\xBF"},
      {u"\U0001F600", "\xF0\x9F\x98\x80"},
      {u"\U0010FFFF", "\xF4\x8F\xBF\xBF"},
      {u"ab\0cd"s, "ab"},
      {u"\0abc"s, ""},
      {u"a"s + char16_t(0xD83D), "a\xEF\xBF\xBD"},  // lone high at end
      {u"a"s + char16_t(0xDE00) + u"b",
       "a\xEF\xBF\xBD"
       "b"},                                                                     // lone low
      {std::u16string{0xD83D, 0xD83D, 0xDE00}, "\xEF\xBF\xBD\xF0\x9F\x98\x80"},  // high, pair
      {std::u16string{0xDE00, 0xD83D}, "\xEF\xBF\xBD\xEF\xBF\xBD"},              // reversed pair
  };
  for (const auto& c : cases) {
    EXPECT_EQ(WideToUtf8(c.in), c.out) << "input of " << c.in.size() << " units";
  }
}

// ---- UTF-8 -> UTF-16 ----

TEST(Utf8ToWString, ValidAndInvalidTable) {
  constexpr char16_t R = 0xFFFD;
  struct Case {
    std::string in;
    std::u16string out;
  };
  // Overlong, surrogate and out-of-range sequences give one U+FFFD per byte. A sequence cut short
  // gives a single U+FFFD for its whole prefix, and decoding resumes at the byte that broke it;
  // for example, a three-byte lead followed by "(" yields a replacement, then "(", then a
  // replacement for the stray continuation byte after it.
  const std::vector<Case> cases = {
      {"", u""},
      {"abc", u"abc"},
      {"\xC3\xA9", u"\u00E9"},
      {"\xEF\xBF\xBF", u"\uFFFF"},
      {"\xF0\x9F\x98\x80", u"\U0001F600"},
      {"\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
      {"a\xC3\xA9\0\xC3"s, u"a\u00E9"},  // stops at the NUL
      {"\xE2\0\x82\xAC"s, {R}},          // NUL inside a sequence ends it
      {"\x80", {R}},                     // stray continuation
      {"\xBF\x80", {R, R}},
      {"\xC0\xAF", {R, R}},  // overlong lead
      {"\xC1\xBF", {R, R}},
      {"\xE0\x80\xAF", {R, R, R}},         // overlong three-byte
      {"\xF0\x80\x80\xAF", {R, R, R, R}},  // overlong four-byte
      {"\xED\xA0\x80", {R, R, R}},         // surrogate U+D800
      {"\xED\xBF\xBF", {R, R, R}},         // surrogate U+DFFF
      {"\xF4\x90\x80\x80", {R, R, R, R}},  // above U+10FFFF
      {"\xF5\x80\x80\x80", {R, R, R, R}},
      {"\xFE", {R}},
      {"\xFF"
       "a",
       {R, u'a'}},
      {"\xC3", {R}},  // truncated at end
      {"\xE2\x82", {R}},
      {"\xF0\x9F\x98", {R}},
      {"\xE2\x82"
       "A",
       {R, u'A'}},  // truncated before ASCII
      {"\xF0\x9F"
       "\xC3\xA9",
       {R, 0x00E9}},  // truncated before a valid sequence
      {"\xE2\x28\xA1", {R, u'(', R}},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(Utf8ToWString(cases[i].in), cases[i].out) << "case " << i;
  }
}

TEST(Utf8ToWString, EveryScalarValueRoundTrips) {
  std::u16string all;
  // Covers every scalar value except NUL, which would end the text, and the surrogate range.
  // Values above U+FFFF are split into a pair: U+10000 gives D800 DC00, and U+10FFFF gives DBFF
  // DFFF.
  for (char32_t c = 1; c <= 0x10FFFF; ++c) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    if (c < 0x10000) {
      all += static_cast<char16_t>(c);
    } else {
      all += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
      all += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    }
  }
  const std::string utf8 = WideToUtf8(all);
  // Both directions must be lossless across the whole range.
  EXPECT_EQ(Utf8ToWString(utf8), all);
  EXPECT_EQ(WideToUtf8(Utf8ToWString(utf8)), utf8);
}

// ---- ANSI (Windows-1252) ----

TEST(WideToAnsi, Table) {
  struct Case {
    std::u16string in;
    std::string out;
  };
  // Characters the code page holds map to their byte. Others get a best-fit base letter or "?".
  // Each lone surrogate also gives one "?", and a NUL ends the input.
  const std::vector<Case> cases = {
      {u"", ""},
      {u"Hello ~", "Hello ~"},
      {u"\u00E9\u00FF\u00A0", "\xE9\xFF\xA0"},
      {u"\u20AC\u201A\u2026\u2122\u0178", "\x80\x82\x85\x99\x9F"},
      {u"\u2018\u2019", "\x91\x92"},
      {u"\u0152\u0153\u0160\u0161\u017D\u017E", "\x8C\x9C\x8A\x9A\x8E\x9E"},
      {u"\u0081\u008D\u008F\u0090\u009D", "\x81\x8D\x8F\x90\x9D"},  // undefined bytes
      {u"\u0080\u0085\u009F", "???"},                       // other C1 controls have no byte
      {u"\u0100\u0101\u0141\u0142\u0106\u0107", "AaLlCc"},  // best fit to base letter
      {u"\u0104\u0118\u015A\u0179\u017B\u017A\u0144\u0151\u0171\u017F", "AESZZznous"},
      {u"\u0132\u0138\u014A", "???"},         // no obvious base letter
      {u"\uFF01\uFF21\uFF41\uFF5E", "!Aa~"},  // fullwidth ASCII
      {u"\uFF5F\u4E2D\u0416\u2603", "????"},  // default character
      {u"a\U0001F600b", "a?b"},               // one "?" for a pair
      {u"a"s + char16_t(0xD800) + u"b" + char16_t(0xDC00), "a?b?"},
      {u"ab\0\u00E9"s, "ab"},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(WideToAnsi(cases[i].in), cases[i].out) << "case " << i;
  }
}

TEST(WideToAnsi, EveryCp1252ByteIsReachable) {
  // The code page's characters for 0x80-0x9F, written as byte/character pairs.
  const std::vector<std::pair<unsigned char, char16_t>> high = {
      {0x80, 0x20AC}, {0x81, 0x0081}, {0x82, 0x201A}, {0x83, 0x0192}, {0x84, 0x201E},
      {0x85, 0x2026}, {0x86, 0x2020}, {0x87, 0x2021}, {0x88, 0x02C6}, {0x89, 0x2030},
      {0x8A, 0x0160}, {0x8B, 0x2039}, {0x8C, 0x0152}, {0x8D, 0x008D}, {0x8E, 0x017D},
      {0x8F, 0x008F}, {0x90, 0x0090}, {0x91, 0x2018}, {0x92, 0x2019}, {0x93, 0x201C},
      {0x94, 0x201D}, {0x95, 0x2022}, {0x96, 0x2013}, {0x97, 0x2014}, {0x98, 0x02DC},
      {0x99, 0x2122}, {0x9A, 0x0161}, {0x9B, 0x203A}, {0x9C, 0x0153}, {0x9D, 0x009D},
      {0x9E, 0x017E}, {0x9F, 0x0178}};
  std::u16string wide;
  std::string bytes;
  // Byte 0 is left out because a NUL would end the text. Bytes 0x01-0x7F and 0xA0-0xFF equal their
  // UTF-16 value, and 0x80-0x9F go through the table above, giving all 255 other bytes.
  for (int b = 1; b < 0x80; ++b) {
    wide += static_cast<char16_t>(b);
    bytes += static_cast<char>(b);
  }
  for (const auto& [b, c] : high) {
    wide += c;
    bytes += static_cast<char>(b);
  }
  for (int b = 0xA0; b <= 0xFF; ++b) {
    wide += static_cast<char16_t>(b);
    bytes += static_cast<char>(b);
  }
  EXPECT_EQ(WideToAnsi(wide), bytes);
  // Utf8ToAnsi converts through UTF-16, so it must give the same bytes as WideToAnsi.
  EXPECT_EQ(Utf8ToAnsi(WideToUtf8(wide)), bytes);
  // And back: what the device library and the file functions read.
  EXPECT_EQ(kyplat::AnsiToUtf16(bytes), wide);
}

TEST(Utf8ToAnsi, ConvertsThroughUtf16) {
  EXPECT_EQ(Utf8ToAnsi("\xC5\x81\xC3\xB3"
                       "d\xC5\xBA"),
            "L\xF3"
            "dz");  // "Łódź"
  // A character outside the code page becomes a single "?", and the path separators around it are
  // kept.
  EXPECT_EQ(Utf8ToAnsi("C:\\\xE4\xB8\xAD\\x.jpg"), "C:\\?\\x.jpg");
  EXPECT_EQ(Utf8ToAnsi("\xE2\x82\xAC"
                       "5"),
            "\x80"
            "5");
  EXPECT_EQ(Utf8ToAnsi("a\xC3"
                       "b"),
            "a?b");  // invalid UTF-8 -> U+FFFD -> "?"
  EXPECT_EQ(Utf8ToAnsi("a\xF0\x9F\x98\x80"), "a?");
  // The s suffix keeps the bytes after the NUL in the string, so the test sees the converter stop
  // there.
  EXPECT_EQ(Utf8ToAnsi("ab\0cd"s), "ab");
}

// ---- ParseJsonW ----

TEST(ParseJsonW, AcceptsAnyRootAndComments) {
  EXPECT_EQ(Parse(u"5").asInt(), 5);
  EXPECT_EQ(Parse(u"\"x\"").asString(), "x");
  EXPECT_TRUE(Parse(u"[1,2]").isArray());
  EXPECT_TRUE(Parse(u"null").isNull());
  // Comments before and inside the object are accepted.
  const Json::Value obj = Parse(u"// leading\n{\"MainType\":91, /* inner */ \"Data\":[1]}");
  EXPECT_EQ(obj["MainType"].asInt(), 91);
  EXPECT_EQ(obj["Data"].size(), 1u);
  // Text after a NUL is not seen.
  EXPECT_EQ(Parse(u"{\"a\":1}\0{{{"s)["a"].asInt(), 1);
  // Non-ASCII survives into the library's UTF-8.
  EXPECT_EQ(Parse(u"{\"n\":\"\u00E9\U0001F600\"}")["n"].asString(), "\xC3\xA9\xF0\x9F\x98\x80");
  // Escaped pairs read as their character; an escaped backslash before
  // "u" starts no escape.
  EXPECT_EQ(Parse(uR"({"n":"\uD83D\ude00"})")["n"].asString(), "\xF0\x9F\x98\x80");
  // The doubled backslash is a literal backslash, so its "ud800" stays as plain characters; only
  // the following escape is decoded.
  EXPECT_EQ(Parse(uR"({"n":"\\ud800\u0041"})")["n"].asString(), "\\ud800A");
}

TEST(ParseJsonW, RejectsBrokenTextWithoutThrowing) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  Json::Reader reader;
#pragma GCC diagnostic pop
  // Each text must make ParseJsonW return false without throwing. The empty text and the one that
  // starts with NUL both count as empty input.
  const std::vector<std::u16string> bad = {
      u"{\"MainType\":1",
      u"",
      u"{\"a\":}",
      u"[1,2",
      u"\0{\"a\":1}"s,
      std::u16string(100000, u'['),  // deeper than the reader's stack limit
      std::u16string(5000, u'{'),
      // A high surrogate joined with what is not its low half: the reader
      // would make another character of it.
      uR"({"a":"\ud800\u0041"})",
      uR"({"a":"x\uDBFF\uE000"})",
      uR"({"a":"\ud800\ud800"})",
      uR"({"a":"\ud800"})",
  };
  for (size_t i = 0; i < bad.size(); ++i) {
    Json::Value root;
    bool ok = true;
    // ok starts true, so a throw that skips the assignment also fails the check after it.
    EXPECT_NO_THROW(ok = ParseJsonW(reader, bad[i], root)) << "case " << i;
    EXPECT_FALSE(ok) << "case " << i;
  }
}

// ---- JsonValueToWString ----

TEST(JsonValueToWString, Table) {
  Json::Value arr(Json::arrayValue);
  arr.append(1);
  Json::Value obj(Json::objectValue);
  obj["a"] = 1;
  struct Case {
    Json::Value in;
    std::u16string out;
  };
  // Strings are converted from UTF-8 and stop at an embedded NUL. Numbers and booleans are written
  // as text, and null, arrays and objects give an empty string.
  const std::vector<Case> cases = {
      {Json::Value("abc"), u"abc"},
      {Json::Value("\xC3\xA9\xE2\x82\xAC"), u"\u00E9\u20AC"},
      {Json::Value(""), u""},
      {Json::Value(std::string("a\0b", 3)), u"a"},
      {Json::Value(), u""},
      {Json::Value(42), u"42"},
      {Json::Value(-7), u"-7"},
      {Json::Value(std::numeric_limits<uint32_t>::max()), u"4294967295"},
      {Json::Value(Json::Value::Int64(-5000000000)), u"-5000000000"},
      {Json::Value(1.5), u"1.5"},
      {Json::Value(true), u"true"},
      {Json::Value(false), u"false"},
      {arr, u""},
      {obj, u""},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    std::u16string got;
    EXPECT_NO_THROW(got = JsonValueToWString(cases[i].in)) << "case " << i;
    EXPECT_EQ(got, cases[i].out) << "case " << i;
  }
}

// ---- JsonPathText ----

// A path is read whole: a NUL stays, and so does a lone surrogate the page
// escaped, which the request reader turns into bytes that are no UTF-8 (read
// as text, they would become three U+FFFD, another file's name). A real
// U+FFFD is a character like any other.
TEST(JsonPathText, KeepsWhatThePathRuleJudges) {
  struct Case {
    std::u16string json;  // the value's JSON text, as the page sends it
    std::u16string path;
  };
  const Case cases[] = {
      {uR"("D:\\lone\udc00")", u"D:\\lone" + std::u16string(1, char16_t(0xDC00))},
      {uR"("\udc01x")", std::u16string(1, char16_t(0xDC01)) + u"x"},
      {uR"("\udfff")", std::u16string(1, char16_t(0xDFFF))},
      {uR"("D:\\lone\ufffd")", u"D:\\lone\uFFFD"},
      {u"\"D:\\\\lone\uFFFD\"", u"D:\\lone\uFFFD"},
      {uR"("\ufffd\ufffd\ufffd")", u"\uFFFD\uFFFD\uFFFD"},
      {uR"("\ud83d\ude00")", u"\U0001F600"},
      {uR"("a\u0000b")", u"a\0b"s},
      {u"12", u"12"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(WideToUtf8(c.json));
    // The expected paths keep a lone low surrogate as one UTF-16 unit, a real U+FFFD as itself
    // whether escaped or literal, an escaped pair as one character, a NUL mid-path, and a number
    // as its digits.
    EXPECT_EQ(JsonPathText(Parse(u"[" + c.json + u"]")[0]), c.path);
  }
}

// ---- field readers ----

TEST(FieldReaders, BadInputTableNeverThrows) {
  // The root covers every JSON type and both edges of the signed and unsigned 32-bit ranges.
  Json::Value root = Parse(
      u"{\"i\":7,\"zero\":0,\"neg\":-1,\"txt\":\"12\",\"s\":\"hi\",\"empty\":\"\","
      u"\"max\":2147483647,\"big\":2147483648,\"min\":-2147483648,\"below\":-2147483649,"
      u"\"u32\":4294967295,\"u33\":4294967296,\"u64\":18446744073709551615,"
      u"\"huge\":1e300,\"real\":-2.9,\"realpos\":3.7,\"tiny\":-0.5,"
      u"\"t\":true,\"f\":false,\"nul\":null,\"obj\":{\"i\":1},\"arr\":[1]}");
  // NaN and infinity are set after parsing, because JSON text cannot spell them.
  root["nan"] = std::nan("");
  root["inf"] = std::numeric_limits<double>::infinity();

  constexpr int32_t kDefInt = -99;
  constexpr uint32_t kDefUInt = 77;
  const std::string kDefStr = "D";
  struct Case {
    const char* key;
    bool present;
    int32_t asInt;
    uint32_t asUInt;
    bool asBool;  // read with default false; "bool def" rows are checked both ways
    bool boolIsDef;
    std::string asString;
  };
  // Integers accept numbers and booleans, as 1 or 0. Reals are cut toward zero, so -2.9 reads -2
  // and 3.7 reads 3, but strings are refused. Values out of range, NaN and infinity give the
  // default. UInt refuses any negative, even -0.5, whose cut would be 0. Bool is true for any
  // nonzero number, infinity included, and false for zero and NaN; strings, null, objects and
  // arrays give the default. Strings read only string values. A null member counts as absent.
  const std::vector<Case> cases = {
      {"i", true, 7, 7, true, false, "D"},
      {"zero", true, 0, 0, false, false, "D"},
      {"neg", true, -1, kDefUInt, true, false, "D"},
      {"txt", true, kDefInt, kDefUInt, false, true, "12"},
      {"s", true, kDefInt, kDefUInt, false, true, "hi"},
      {"empty", true, kDefInt, kDefUInt, false, true, ""},
      {"max", true, 2147483647, 2147483647u, true, false, "D"},
      {"big", true, kDefInt, 2147483648u, true, false, "D"},
      {"min", true, -2147483647 - 1, kDefUInt, true, false, "D"},
      {"below", true, kDefInt, kDefUInt, true, false, "D"},
      {"u32", true, kDefInt, 4294967295u, true, false, "D"},
      {"u33", true, kDefInt, kDefUInt, true, false, "D"},
      {"u64", true, kDefInt, kDefUInt, true, false, "D"},
      {"huge", true, kDefInt, kDefUInt, true, false, "D"},
      {"real", true, -2, kDefUInt, true, false, "D"},
      {"realpos", true, 3, 3, true, false, "D"},
      {"tiny", true, 0, kDefUInt, true, false, "D"},
      {"nan", true, kDefInt, kDefUInt, false, false, "D"},
      {"inf", true, kDefInt, kDefUInt, true, false, "D"},
      {"t", true, 1, 1, true, false, "D"},
      {"f", true, 0, 0, false, false, "D"},
      {"nul", false, kDefInt, kDefUInt, false, true, "D"},
      {"obj", true, kDefInt, kDefUInt, false, true, "D"},
      {"arr", true, kDefInt, kDefUInt, false, true, "D"},
      {"missing", false, kDefInt, kDefUInt, false, true, "D"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_NO_THROW({
      EXPECT_EQ(JsonIsPresent(root, c.key), c.present);
      EXPECT_EQ(JsonReadInt(root, c.key, kDefInt), c.asInt);
      EXPECT_EQ(JsonReadUInt(root, c.key, kDefUInt), c.asUInt);
      EXPECT_EQ(JsonReadBool(root, c.key, false), c.asBool);
      EXPECT_EQ(JsonReadBool(root, c.key, true), c.boolIsDef ? true : c.asBool);
      EXPECT_EQ(JsonReadString(root, c.key, kDefStr), c.asString);
    });
  }
  EXPECT_EQ(JsonMember(root, "obj")["i"].asInt(), 1);
  EXPECT_TRUE(JsonMember(root, "missing").isNull());
  // A null key is treated like a missing one and gives a null value.
  EXPECT_TRUE(JsonMember(root, nullptr).isNull());
  EXPECT_FALSE(root.isMember("missing"));  // reading never adds members
}

// Array elements are read by the same rules as members: every member of the
// table above, put into an array, reads alike.
TEST(FieldReaders, ElementsReadLikeMembers) {
  const Json::Value root = Parse(
      u"{\"i\":7,\"neg\":-1,\"txt\":\"12\",\"big\":2147483648,\"u33\":4294967296,"
      u"\"real\":-2.9,\"t\":true,\"f\":false,\"nul\":null,\"obj\":{},\"arr\":[1]}");
  Json::Value array(Json::arrayValue);
  // The keys are fetched again in the same getMemberNames order, so element i holds the value of
  // key i.
  for (const std::string& key : root.getMemberNames()) array.append(root[key]);
  const std::vector<std::string> keys = root.getMemberNames();
  for (Json::ArrayIndex i = 0; i < keys.size(); ++i) {
    SCOPED_TRACE(keys[i]);
    const Json::Value& element = JsonElement(array, i);
    int32_t asInt = -99;
    uint32_t asUInt = 77;
    bool asBool = true;
    // asInt starts at the same -99 passed as the default to JsonReadInt. A failed element read
    // that leaves the output untouched therefore matches the member read's default.
    EXPECT_EQ(JsonToInt(element, &asInt), JsonTryReadInt(root, keys[i].c_str(), &asInt));
    EXPECT_EQ(asInt, JsonReadInt(root, keys[i].c_str(), -99));
    EXPECT_EQ(JsonToUInt(element, &asUInt), JsonTryReadUInt(root, keys[i].c_str(), &asUInt));
    EXPECT_EQ(asUInt, JsonReadUInt(root, keys[i].c_str(), 77));
    // The success flag is ignored here; asBool starts at true, the same default given to
    // JsonReadBool.
    JsonToBool(element, &asBool);
    EXPECT_EQ(asBool, JsonReadBool(root, keys[i].c_str(), true));
  }
  // Past the end, and in values that are no array, there are no elements.
  EXPECT_TRUE(JsonElement(array, static_cast<Json::ArrayIndex>(keys.size())).isNull());
  EXPECT_TRUE(JsonElement(root, 0).isNull());
  EXPECT_TRUE(JsonElement(Json::Value(3), 0).isNull());
  EXPECT_EQ(array.size(), keys.size());  // reading never adds elements
}

TEST(FieldReaders, ColoursTakeTheLowByteOfEachPart) {
  const struct {
    const char16_t* json;
    uint32_t argb;
    uint32_t rgb;
  } cases[] = {
      {u"{\"r\":1,\"g\":2,\"b\":3,\"a\":4}", 0x04010203u, 0x030201u},
      {u"{\"r\":511,\"g\":-1,\"b\":\"7\"}", 0x00FFFF00u, 0x00FFFFu},
      {u"{\"g\":128}", 0x00008000u, 0x008000u},
      {u"[1,2,3]", 0u, 0u},
      {u"null", 0u, 0u},
  };
  // Each part keeps its low byte, so 511 and -1 both give 0xFF. A string part such as "7", or a
  // missing part, gives 0. ARGB packs a, r, g, b from the high byte down; RGB packs b, g, r, with
  // red lowest. For example, r=1 g=2 b=3 a=4 gives 0x04010203 and 0x030201. A non-object value
  // gives 0 for both.
  for (const auto& c : cases) {
    SCOPED_TRACE(WideToUtf8(c.json));
    const Json::Value colour = Parse(c.json);
    EXPECT_EQ(JsonReadArgb(colour), c.argb);
    EXPECT_EQ(JsonReadRgb(colour), c.rgb);
  }
}

TEST(FieldReaders, RootThatIsNotAnObjectHasNoFields) {
  // Covers each non-object kind of root. Every reader must return its default, and calling
  // JsonMember on the null it returns must give null again.
  const std::vector<std::u16string> roots = {u"5",    u"[{\"i\":1}]", u"\"i\"",
                                             u"null", u"true",        u"1.5"};
  for (const auto& text : roots) {
    const Json::Value root = Parse(text);
    SCOPED_TRACE(WideToUtf8(text));
    EXPECT_NO_THROW({
      EXPECT_FALSE(JsonIsPresent(root, "i"));
      EXPECT_EQ(JsonReadInt(root, "i", 4), 4);
      EXPECT_EQ(JsonReadUInt(root, "i", 4u), 4u);
      EXPECT_TRUE(JsonReadBool(root, "i", true));
      EXPECT_EQ(JsonReadString(root, "i", "d"), "d");
      EXPECT_TRUE(JsonMember(root, "i").isNull());
      EXPECT_TRUE(JsonMember(JsonMember(root, "i"), "j").isNull());
    });
  }
}

}  // namespace
