// The JSON texts of parameter pages: written compactly (keys sorted, one line
// feed at the end) and parsed without ever throwing.
#pragma once

#include <json/value.h>

#include <string>
#include <string_view>

class ParamText;

// The compact text of `value` followed by a line feed.
std::string WriteParamJson(const Json::Value& value);

// True when `text` (a line feed at its end or not) is, byte for byte, what
// WriteParamJson writes for the value it parses to: compact, object keys in
// the writer's order and each once, integers, strings escaped as the writer
// escapes them. False for anything else, and for what it does not vouch for
// (fractions, exponents, integers of more than 18 digits, escaped keys, deep
// nesting): such a text must be parsed and written again.
bool IsWrittenParamJson(std::string_view text);

// False for a text that does not parse (also for nesting the reader throws
// on); `value` is untouched then.
bool ParseParamJson(std::string_view text, Json::Value& value);
// The same for a page operation's parameter: a parsed value is copied as it
// is, a text parsed.
bool ParseParam(const ParamText& param, Json::Value& value);
