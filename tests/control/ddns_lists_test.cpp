/*
 * Tests GetDdnsLists, which takes a SubType and a parsed Data value and answers a wide-text JSON
 * reply; Lists converts that reply to UTF-8. SubType 129 reads Data's "index" to pick one of two
 * lists, SubType 130 answers a fixed list whatever Data holds, and other SubTypes answer Code 3.
 * Entries parses a successful reply and checks its exact keys, Code 0, its trailing text, and each
 * entry's length and uniqueness.
 */
#include <gtest/gtest.h>
#include <json/json.h>

#include <cctype>
#include <set>
#include <string>

#include "base/json_text.h"
#include "control/ddns_lists.h"

namespace {

// A null data pointer leaves value as JSON null, which models a request with no Data. The braces
// build the SubType and value pair that GetDdnsLists takes.
std::string Lists(const char* data, int subType) {
  Json::Value value;
  if (data) {
    EXPECT_TRUE(Json::Reader().parse(data, value)) << data;
  }
  return WideToUtf8(GetDdnsLists({subType, value}));
}

// The entries of a list reply, checked for the reply's shape and the
// entries' lengths and uniqueness.
std::vector<std::string> Entries(const std::string& reply, size_t minLength, size_t maxLength) {
  Json::Value root;
  EXPECT_TRUE(Json::Reader().parse(reply, root));
  EXPECT_EQ(root.getMemberNames(), (std::vector<std::string>{"Code", "retData"}));
  EXPECT_EQ(root["Code"].asInt(), 0);
  // Checks the raw text rather than the parsed value, so the exact ending, including the newline,
  // is pinned.
  EXPECT_TRUE(reply.ends_with("]}\n")) << reply;
  std::vector<std::string> entries;
  std::set<std::string> seen;
  for (const Json::Value& e : root["retData"]) {
    EXPECT_TRUE(e.isString());
    const std::string text = e.asString();
    EXPECT_GE(text.size(), minLength) << text;
    EXPECT_LE(text.size(), maxLength) << text;
    // set::insert returns false in .second for a repeated entry, which flags an entry that appears
    // twice.
    EXPECT_TRUE(seen.insert(text).second) << "twice: " << text;
    entries.push_back(text);
  }
  return entries;
}

TEST(DdnsLists, ProviderIdentifiersNamesAndDomains) {
  const auto ids = Entries(Lists(R"({"index":0})", 129), 3, 15);
  EXPECT_EQ(ids.size(), 58u);
  for (const std::string& id : ids) {
    // Identifiers must contain no lowercase letters. The cast to unsigned char is needed because
    // islower is undefined for negative char values.
    for (char c : id) EXPECT_FALSE(std::islower(static_cast<unsigned char>(c))) << id;
  }
  EXPECT_EQ(Entries(Lists(R"({"index":1})", 129), 3, 15).size(), 50u);
  // A real index counts as its integer part.
  EXPECT_EQ(Entries(Lists(R"({"index":1.5})", 129), 3, 15).size(), 50u);

  // SubType 130 does not look at "Data" at all.
  for (const char* data : {static_cast<const char*>(nullptr), "{}", R"({"index":1})", "[3]", "7"}) {
    EXPECT_EQ(Entries(Lists(data, 130), 10, 15).size(), 5u) << (data ? data : "<none>");
  }
  // Fixed at build time: the same on every call.
  EXPECT_EQ(Lists(R"({"index":0})", 129), Lists(R"({"index":0})", 129));
}

TEST(DdnsLists, IndexRulesAndUnsupportedSubTypes) {
  struct Case {
    const char* data;
    int subType;
    const char* reply;
  };
  // Index 2, 58 and -1 are out of range, and the text "0" is not a number; each gives a bare Code
  // 0 with no retData. A missing or null index, no Data at all, or an array as Data gives Code 1
  // with "null". SubTypes 128, 131 and 0 give Code 3.
  const Case cases[] = {
      {R"({"index":2})", 129, "{\"Code\":0}\n"},
      {R"({"index":58})", 129, "{\"Code\":0}\n"},
      {R"({"index":-1})", 129, "{\"Code\":0}\n"},
      {R"({"index":"0"})", 129, "{\"Code\":0}\n"},
      {R"({})", 129, "{\"Code\":1,\"Data\":\"null\"}\n"},
      {R"({"index":null})", 129, "{\"Code\":1,\"Data\":\"null\"}\n"},
      {nullptr, 129, "{\"Code\":1,\"Data\":\"null\"}\n"},
      {"[0]", 129, "{\"Code\":1,\"Data\":\"null\"}\n"},
      {R"({"index":0})", 131, "{\"Code\":3}\n"},
      {R"({"index":0})", 128, "{\"Code\":3}\n"},
      {nullptr, 0, "{\"Code\":3}\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Lists(c.data, c.subType), c.reply)
        << (c.data ? c.data : "<none>") << " " << c.subType;
  }
}

}  // namespace
