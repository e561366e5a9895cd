/*
 * Runs a page described by one PageRow. GetAll, GetChannel and SetAll switch on the row's shape
 * and fall back to the CParamBase answers for shapes or options the row does not offer. List
 * shapes keep the device records in m_records and keep the conversion inputs of the last
 * successful get in m_setContext, which the list set reuses. The block shape keeps its queried
 * bytes in m_block, and m_haveBlock lets a set send them only after a successful get. The set-only
 * shape builds each record from zeros.
 */
#include "params/core/table_page.h"

#include <algorithm>
#include <span>
#include <string>

#include "base/le_bytes.h"
#include "base/record_text.h"
#include "params/core/list_page.h"
#include "params/core/param_calls.h"
#include "platform/sys/diag_log.h"

TablePage::TablePage(uint32_t pageCode, const PageRow& row)
    : m_pageCode(pageCode),
      m_row(row),
      m_records(row.shape == PageShape::kBlock ? 0 : row.table->size),
      m_block(row.shape == PageShape::kBlock ? row.table->size : 0, 0) {
  // A set that comes before any get still converts with a context naming this page.
  m_setContext.page = this;
}

int32_t TablePage::ParamType() const {
  // The type hook comes first, then the row's type, then the page code; a row with type 0 on page
  // 12 answers 12.
  if (m_row.typeOf != nullptr) return m_row.typeOf(*this);
  return m_row.type != 0 ? m_row.type : static_cast<int32_t>(m_pageCode);
}

FieldContext TablePage::GetContext() const {
  if (m_row.context != nullptr) return m_row.context(*this);
  FieldContext ctx;
  ctx.page = this;
  return ctx;
}

ListPageLayout TablePage::ListLayout() const {
  return {ParamType(), *m_row.table, m_row.nullRule, m_row.channelKey, m_row.defaults};
}

std::string TablePage::GetAll(bool defaults) {
  switch (m_row.shape) {
    case PageShape::kList: {
      const FieldContext ctx = GetContext();
      std::string answer = ListGetAll(LoginHandle(), ListLayout(), m_records, defaults, ctx);
      // The context is kept only when the get delivered, so a set converts with the inputs of a
      // get that filled m_records.
      if (answer != "err") m_setContext = ctx;
      return answer;
    }
    case PageShape::kStatusList:
      return GetStatusList();
    case PageShape::kBlock:
      return GetBlock(defaults);
    case PageShape::kSetOnly:
      break;
  }
  return CParamBase::GetAll(defaults);
}

std::string TablePage::GetChannel(int channel) {
  if (m_row.shape != PageShape::kList || !m_row.channelGet) return CParamBase::GetChannel(channel);
  // Re-reads channel c into its cached record: "err" without one (a GetAll
  // comes first).
  const FieldContext ctx = GetContext();
  std::string answer = ListGetChannel(LoginHandle(), ListLayout(), m_records, channel, ctx);
  if (answer != "err") m_setContext = ctx;
  return answer;
}

int TablePage::SetAll(const ParamText& text) {
  switch (m_row.shape) {
    case PageShape::kList:
      // A read-only list takes the base answer instead of sending anything.
      if (m_row.readOnly) break;
      return ListSetAll(LoginHandle(), ListLayout(), m_records, text, m_setContext);
    case PageShape::kBlock:
      return SetBlock(text);
    case PageShape::kSetOnly:
      return SetFromZero(text);
    case PageShape::kStatusList:
      break;
  }
  return CParamBase::SetAll(text);
}

std::string TablePage::GetStatusList() {
  // A failed query leaves no partial records behind.
  if (!QueryParamRecords(LoginHandle(), ParamType(), m_records)) {
    m_records.Clear();
    return "err";
  }
  const FieldContext ctx = GetContext();
  try {
    std::string answer = "[";
    for (size_t i = 0; i < m_records.Count(); ++i) {
      if (i != 0) answer += ',';
      const auto record = m_records.At(i);
      const auto index = static_cast<int64_t>(i);
      // A record too short to hold the channel word, or whose channel word is 0, answers its index
      // alone, for example {"ch":3}.
      if (record.size() < 8 || LoadLe32(record.data() + 4) == 0) {
        answer += "{\"ch\":" + std::to_string(index) + '}';
        continue;
      }
      const ExtraMember indexKeys[] = {{"ch", index}, {"ChnNo", index}};
      // A single field that does not convert fails the whole answer.
      if (!FieldsToJsonText(*m_row.table, record, ctx, answer, indexKeys)) return "err";
    }
    answer += "]\n";
    return answer;
  } catch (...) {
    kyplat::LogCaught("table-page");
    return "err";
  }
}

std::string TablePage::GetBlock(bool defaults) {
  // Cleared first, so any failed query or conversion below leaves the block unsendable.
  m_haveBlock = false;
  // Factory defaults are requested only when the row honours them; otherwise a defaults get reads
  // the current values.
  const ParamValues values = defaults && m_row.defaults == DefaultsRule::kHonour
                                 ? ParamValues::kFactoryDefaults
                                 : ParamValues::kCurrent;
  bool queried = false;
  switch (m_row.query) {
    case BlockQuery::kBuffers:
      queried = QueryParamBuffers(LoginHandle(), ParamType(), m_block, BlockSizeWord::kWrite, {}, 0,
                                  values);
      break;
    case BlockQuery::kCallback:
    case BlockQuery::kMaskBuffer:
      // The callback forms start from a zeroed buffer whose first 32-bit word holds its byte
      // count.
      std::fill(m_block.begin(), m_block.end(), uint8_t{0});
      StoreLe32(m_block.data(), static_cast<uint32_t>(m_block.size()));
      queried = m_row.query == BlockQuery::kCallback
                    ? QueryParamBlock(LoginHandle(), ParamType(), m_block, values)
                    : QueryParamBlockInMask(LoginHandle(), ParamType(), m_block);
      break;
  }
  if (!queried) return "err";
  std::string answer;
  if (!FieldsToJsonText(*m_row.table, m_block, GetContext(), answer)) return "err";
  answer += '\n';
  m_haveBlock = true;
  return answer;
}

int TablePage::SetBlock(const ParamText& text) {
  // Refused (0, nothing sent): no successful get yet, an unparsable or null
  // text, a value that is not an object, a value a field cannot take.
  Json::Value object;
  if (!m_haveBlock || !ParseSetText(text, m_row.nullRule, object) || !object.isObject()) return 0;
  if (!JsonToFields(*m_row.table, object, m_block, GetContext())) return 0;
  return SetParamRecords(LoginHandle(), ParamType(), m_block, nullptr) ? 1 : 0;
}

int TablePage::SetFromZero(const ParamText& text) {
  // Only the keys the text names are sent; every other byte is 0.
  Json::Value object;
  if (!ParseSetText(text, m_row.nullRule, object) || !object.isObject()) return 0;
  // A fresh zeroed record of the table's size is built for every set, so no earlier set's values
  // carry over.
  std::vector<uint8_t> record(m_row.table->size, 0);
  if (!JsonToFields(*m_row.table, object, record, GetContext())) return 0;
  return SetParamRecords(LoginHandle(), ParamType(), record, nullptr) ? 1 : 0;
}
