#include "control/customer_table.h"

// The rows are neutral edition names "Client000" to "Client204"; a row's
// index is what the page sends, so rows are only ever appended.
std::optional<std::u16string> CustomerName(int32_t index) {
  if (index < 0 || index >= kCustomerCount) return std::nullopt;
  std::u16string name = u"Client000";
  name[6] = static_cast<char16_t>(u'0' + index / 100);
  name[7] = static_cast<char16_t>(u'0' + index / 10 % 10);
  name[8] = static_cast<char16_t>(u'0' + index % 10);
  return name;
}
