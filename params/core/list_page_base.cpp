/*
 * Binds one constant list layout to a record cache and to the field context that sets use. Each
 * successful get replaces that context, so a set converts with the counts of the get whose JSON it
 * is answering.
 */
#include "params/core/list_page_base.h"

ListPageBase::ListPageBase(const ListPageLayout& layout)
    : m_layout(layout), m_records(layout.table.size) {
  m_setContext.page = this;
}

FieldContext ListPageBase::MakeGetContext() const {
  FieldContext ctx;
  ctx.page = this;
  return ctx;
}

int32_t ListPageBase::ParamType() const { return m_layout.type; }

ListPageLayout ListPageBase::LayoutNow() const {
  ListPageLayout layout = m_layout;
  // A derived page can change the type per device through ParamType, while the table and rules
  // still come from the stored layout.
  layout.type = ParamType();
  return layout;
}

std::string ListPageBase::GetAll(bool defaults) {
  const FieldContext ctx = MakeGetContext();
  std::string answer = ListGetAll(LoginHandle(), LayoutNow(), m_records, defaults, ctx);
  // A failed get keeps the previous context, since its JSON never reached the caller.
  if (answer != "err") m_setContext = ctx;
  return answer;
}

std::string ListPageBase::GetCachedChannel(int channel) {
  const FieldContext ctx = MakeGetContext();
  std::string answer = ListGetChannel(LoginHandle(), LayoutNow(), m_records, channel, ctx);
  if (answer != "err") m_setContext = ctx;
  return answer;
}

int ListPageBase::SetAll(const ParamText& text) {
  return ListSetAll(LoginHandle(), LayoutNow(), m_records, text, m_setContext);
}
