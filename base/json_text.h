// JSON and text helpers shared by the whole control: conversions between the
// control's UTF-16 text, jsoncpp's UTF-8 and the ANSI code page (Windows-1252)
// and the common reply builders; the readers that never throw on bad input
// come with them. All functions keep no state and may be called from any
// thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/json_read.h"

// Reader and FastWriter are the library's older interface, marked deprecated
// in some jsoncpp releases; the control uses them on purpose.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <json/json.h>

// Parses UTF-16 text with the reader's own features. False on any parse
// failure, including input the library would throw on (such as nesting too deep).
bool ParseJsonW(Json::Reader& reader, std::u16string_view text, Json::Value& root);
// Why ParseJsonW refused the text, for the log: the reader's message and
// where it stopped, counted in characters from 1 ("Missing ',' or '}' in
// object declaration at character 14"). Never the text itself.
std::string JsonRefusalText(const Json::Reader& reader, std::u16string_view text);

// The code unit named by the four hex digits at `at` of a \u escape, or -1
// when there are not four hex digits there.
int JsonEscapeCodeUnit(std::string_view text, std::size_t at);

// The writer's UTF-8 text as UTF-16.
std::u16string JsonWriteW(Json::FastWriter& writer, const Json::Value& value);
#pragma GCC diagnostic pop

// Same with a compact writer whose options are all off (null members kept,
// ending line feed kept).
std::u16string JsonWriteW(const Json::Value& value);

// A string as it is, numbers and booleans as their JSON text; null, arrays and
// objects give an empty text.
std::u16string JsonValueToWString(const Json::Value& value);

// A path the page gives, read as JsonValueToWString reads it but whole: a NUL
// inside stays, and so does a lone surrogate escaped in the text, so that
// the path rule refuses the path instead of a cut or replaced one being used.
std::u16string JsonPathText(const Json::Value& value);

// Every conversion stops at the first NUL of its input. Malformed input turns
// into U+FFFD (UTF-16/UTF-8) or into a best-fit or "?" character (ANSI).
std::string WideToUtf8(std::u16string_view text);
std::u16string Utf8ToWString(std::string_view text);
std::string WideToAnsi(std::u16string_view text);
std::string Utf8ToAnsi(std::string_view text);

// {"Code":code,"Data":data} followed by a line feed.
std::u16string MakeResultJson(int32_t code, const Json::Value& data);
// {"Code":code,"Data":"null"} followed by a line feed ("null" is a JSON string).
std::u16string MakeResultCode(int32_t code);
