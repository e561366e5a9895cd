/*
 * Writes a parsed parameter's text on first use and caches it.
 */
#include "params/core/param_text.h"

#include "params/core/param_json.h"

const std::string& ParamText::Text() const {
  if (!m_hasText) {
    m_text = WriteParamJson(m_value);
    m_hasText = true;
  }
  return m_text;
}
