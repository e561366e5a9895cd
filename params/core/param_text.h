// The parameter of a page operation: the "Param" of a queued request as the
// request's parser left it, or a text (the synchronous save passes its text
// as it is). A page reads the form it needs; the text of a parsed value is
// written only when a page asks for it, once.
#pragma once

#include <json/value.h>

#include <string>
#include <string_view>

class ParamText {
 public:
  // A text as it is.
  ParamText(std::string text) : m_text(std::move(text)), m_hasText(true) {}
  ParamText(std::string_view text) : m_text(text), m_hasText(true) {}
  ParamText(const char* text) : m_text(text), m_hasText(true) {}
  // A parsed value; its text is the value written compactly with a line
  // feed (so an absent "Param", null, reads "null" and a line feed).
  static ParamText FromValue(Json::Value value) {
    ParamText param;
    param.m_value.swap(value);
    param.m_isValue = true;
    return param;
  }

  const std::string& Text() const;
  operator const std::string&() const { return Text(); }
  operator std::string_view() const { return Text(); }

  // The parsed value, or null for a text.
  const Json::Value* Value() const { return m_isValue ? &m_value : nullptr; }
  // The value to change in place (a page editing what it was sent), or null
  // for a text.
  Json::Value* MutableValue() { return m_isValue ? &m_value : nullptr; }

 private:
  ParamText() = default;

  mutable std::string m_text;
  mutable bool m_hasText = false;
  Json::Value m_value;
  bool m_isValue = false;
};
