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

int32_t ListPageBase::ParamType() const { return m_spec.type; }

ListPageSpec ListPageBase::SpecNow() const {
  ListPageSpec spec = m_spec;
  spec.type = ParamType();
  return spec;
}

std::string ListPageBase::GetAll(bool defaults) {
  const FieldContext ctx = MakeGetContext();
  std::string answer = ListGetAll(LoginHandle(), SpecNow(), m_records, defaults, ctx);
  if (answer != "err") m_setContext = ctx;
  return answer;
}

std::string ListPageBase::GetCachedChannel(int channel) {
  const FieldContext ctx = MakeGetContext();
  std::string answer = ListGetChannel(LoginHandle(), SpecNow(), m_records, channel, m_scratch, ctx);
  if (answer != "err") m_setContext = ctx;
  return answer;
}

int ListPageBase::SetAll(std::string text) {
  return ListSetAll(LoginHandle(), SpecNow(), m_records, text, m_setContext);
}
