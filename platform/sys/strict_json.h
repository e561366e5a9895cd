// JSON as written and nothing more, for the files a person writes by hand
// (device profiles): a comment, a comma before a closing bracket, a key
// given twice or text after the value is refused with its place, never
// read one way here and another way by the next tool.
#pragma once

#include <json/value.h>

#include <string>
#include <string_view>

namespace kyplat {

// The text's value in *root; false, with why in one line in *error (when
// given: "line 3, column 1: Missing '}' or object member name"), for
// anything else. Never throws.
bool ReadStrictJson(std::string_view text, Json::Value* root, std::string* error);

}  // namespace kyplat
