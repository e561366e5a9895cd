#include "params/system/block_page_base.h"

#include "base/record_fields.h"
#include "params/core/list_page.h"
#include "params/core/param_calls.h"

BlockPageBase::BlockPageBase(int32_t type, const RecordTable& table, DefaultsRule defaults)
    : m_type(type), m_table(table), m_defaults(defaults), m_record(table.size, 0) {}

std::string BlockPageBase::GetAll(bool defaults) {
  m_loaded = false;
  const BlockPageLayout layout{m_type, m_table, BlockSizeWord::kWrite, NullTextRule::kAnyNull};
  const bool askDefaults = defaults && m_defaults == DefaultsRule::kHonour;
  std::string answer = BlockGet(LoginHandle(), layout, m_record, askDefaults);
  m_loaded = answer != "err";
  return answer;
}

int BlockPageBase::SetAll(const ParamText& text) {
  // Refused (0, nothing sent): no successful get yet, an unparsable or null
  // text, a value that is not an object, a value a field cannot take.
  Json::Value object;
  if (!m_loaded || !ParseSetText(text, NullTextRule::kAnyNull, object) || !object.isObject()) {
    return 0;
  }
  if (!JsonToFields(m_table, object, m_record)) return 0;
  return SetParamRecords(LoginHandle(), m_type, m_record, nullptr) ? 1 : 0;
}
