#include "params/core/list_page_base.h"

ListPageBase::ListPageBase(const ListPageSpec& spec)
    : m_spec(spec), m_records(spec.table.size) {
  m_setContext.page = this;
}

FieldContext ListPageBase::MakeGetContext() const {
  FieldContext ctx;
  ctx.page = this;
  return ctx;
}

std::string ListPageBase::GetAll(bool defaults) {
  const FieldContext ctx = MakeGetContext();
  std::string answer = ListGetAll(LoginHandle(), m_spec, m_records, defaults, ctx);
  if (answer != "err") m_setContext = ctx;
  return answer;
}

std::string ListPageBase::GetCachedChannel(int channel) {
  const FieldContext ctx = MakeGetContext();
  std::string answer = ListGetChannel(LoginHandle(), m_spec, m_records, channel, m_scratch, ctx);
  if (answer != "err") m_setContext = ctx;
  return answer;
}

int ListPageBase::SetAll(std::string text) {
  return ListSetAll(LoginHandle(), m_spec, m_records, text, m_setContext);
}
