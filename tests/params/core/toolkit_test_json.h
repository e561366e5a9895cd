// JSON text helpers of the toolkit tests.
#pragma once

#include <json/json.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

inline Json::Value ParseJson(const std::string& text) {
  Json::CharReaderBuilder builder;
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  Json::Value value;
  std::string errors;
  EXPECT_TRUE(reader->parse(text.data(), text.data() + text.size(), &value, &errors))
      << text << ": " << errors;
  return value;
}

// Compact, keys sorted: compares JSON values by their text, so that an
// unsigned and a signed 5 count as the same number.
inline std::string Compact(const Json::Value& value) {
  Json::StreamWriterBuilder builder;
  builder["indentation"] = "";
  return Json::writeString(builder, value);
}
