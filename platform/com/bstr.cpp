#include "platform/com/com.h"

#include <cstdlib>
#include <cstring>
#include <limits>

// Layout: [uint32 byte length][UTF-16 chars][NUL]; the BSTR points at the chars.
// All BSTRs come from this library, so any module may free any of them.
namespace {

using Prefix = std::uint32_t;

Prefix* PrefixOf(BSTR text) { return reinterpret_cast<Prefix*>(text) - 1; }

}  // namespace

BSTR SysAllocStringLen(LPCOLESTR text, UINT length) {
  constexpr UINT kMaxLength = (std::numeric_limits<Prefix>::max() - sizeof(Prefix)) / 2 - 1;
  if (length > kMaxLength) return nullptr;
  const std::size_t bytes = std::size_t{length} * sizeof(OLECHAR);
  auto* block = static_cast<Prefix*>(std::malloc(sizeof(Prefix) + bytes + sizeof(OLECHAR)));
  if (!block) return nullptr;
  *block = static_cast<Prefix>(bytes);
  auto* chars = reinterpret_cast<OLECHAR*>(block + 1);
  if (text) {
    std::memcpy(chars, text, bytes);
  } else {
    std::memset(chars, 0, bytes);
  }
  chars[length] = u'\0';
  return chars;
}

BSTR SysAllocString(LPCOLESTR text) {
  if (!text) return nullptr;
  return SysAllocStringLen(text, static_cast<UINT>(std::char_traits<char16_t>::length(text)));
}

void SysFreeString(BSTR text) {
  if (text) std::free(PrefixOf(text));
}

UINT SysStringByteLen(BSTR text) { return text ? *PrefixOf(text) : 0; }

UINT SysStringLen(BSTR text) { return SysStringByteLen(text) / sizeof(OLECHAR); }
