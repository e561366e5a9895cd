/*
 * Converts GUIDs to and from their 38-character braced text and builds the COM string calls on
 * that. Parse reads hex pairs in text order and packs Data1 to Data3 most significant byte first.
 * GuidToUtf8 writes the same layout in upper-case hex, so the two round-trip. The UTF-16 forms
 * widen or parse the same text.
 */
#include "platform/com/com.h"

#include <cstdio>
#include <ostream>

namespace kycom {
namespace {

// One brace, 32 hex digits, 4 dashes and one brace: 1 + 32 + 4 + 1 = 38.
constexpr std::size_t kTextLength = 38;  // without the NUL

int HexValue(char32_t c) {
  if (c >= '0' && c <= '9') return static_cast<int>(c - '0');
  if (c >= 'A' && c <= 'F') return static_cast<int>(c - 'A' + 10);
  if (c >= 'a' && c <= 'f') return static_cast<int>(c - 'a' + 10);
  return -1;
}

template <class Char>
bool Parse(std::basic_string_view<Char> text, GUID* guid) {
  if (text.size() != kTextLength || text.front() != '{' || text.back() != '}') return false;
  std::uint8_t bytes[16] = {};
  std::size_t byte = 0;
  for (std::size_t i = 1; i + 1 < text.size();) {
    // The dashes sit at indexes 9, 14, 19 and 24, so text[1..8] gives the four bytes of Data1 and
    // text[25..36] the last six bytes of Data4.
    if (i == 9 || i == 14 || i == 19 || i == 24) {
      if (text[i] != '-') return false;
      ++i;
      continue;
    }
    const int high = HexValue(text[i]);
    const int low = HexValue(text[i + 1]);
    // Any non-hex character fails, so a dash out of place is rejected here.
    if (high < 0 || low < 0) return false;
    bytes[byte++] = static_cast<std::uint8_t>(high * 16 + low);
    i += 2;
  }
  if (byte != 16) return false;
  GUID g;
  g.Data1 = (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) |
            (std::uint32_t{bytes[2]} << 8) | bytes[3];
  g.Data2 = static_cast<std::uint16_t>((bytes[4] << 8) | bytes[5]);
  g.Data3 = static_cast<std::uint16_t>((bytes[6] << 8) | bytes[7]);
  for (int k = 0; k < 8; ++k) g.Data4[k] = bytes[8 + k];
  // guid may be null when the caller only wants to validate.
  if (guid) *guid = g;
  return true;
}

}  // namespace

std::string GuidToUtf8(const GUID& g) {
  char text[kTextLength + 1];
  std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                static_cast<unsigned>(g.Data1), unsigned{g.Data2}, unsigned{g.Data3},
                unsigned{g.Data4[0]}, unsigned{g.Data4[1]}, unsigned{g.Data4[2]},
                unsigned{g.Data4[3]}, unsigned{g.Data4[4]}, unsigned{g.Data4[5]},
                unsigned{g.Data4[6]}, unsigned{g.Data4[7]});
  return std::string(text, kTextLength);
}

std::u16string GuidToString(const GUID& guid) {
  const std::string narrow = GuidToUtf8(guid);
  // Widening each byte is exact because the text holds only hex digits, dashes and braces.
  return std::u16string(narrow.begin(), narrow.end());  // ASCII only
}

bool GuidFromString(std::u16string_view text, GUID* guid) { return Parse(text, guid); }
bool GuidFromString(std::string_view text, GUID* guid) { return Parse(text, guid); }

}  // namespace kycom

int StringFromGUID2(REFGUID guid, LPOLESTR buffer, int capacity) {
  // capacity counts the terminating NUL, so at least 39 units are needed; a smaller buffer gets 0
  // and nothing written.
  if (!buffer || capacity < static_cast<int>(kycom::GuidToUtf8(guid).size()) + 1) return 0;
  const std::u16string text = kycom::GuidToString(guid);
  text.copy(buffer, text.size());
  buffer[text.size()] = u'\0';
  return static_cast<int>(text.size()) + 1;
}

HRESULT CLSIDFromString(LPCOLESTR text, CLSID* clsid) {
  if (!clsid) return E_POINTER;
  // A failed parse leaves GUID_NULL in *clsid, not the caller's old value.
  if (!text || !kycom::GuidFromString(std::u16string_view(text), clsid)) {
    *clsid = GUID_NULL;
    return CO_E_CLASSSTRING;
  }
  return S_OK;
}

HRESULT IIDFromString(LPCOLESTR text, IID* iid) {
  if (!iid) return E_POINTER;
  if (!text || !kycom::GuidFromString(std::u16string_view(text), iid)) {
    *iid = GUID_NULL;
    return E_INVALIDARG;
  }
  return S_OK;
}

std::ostream& operator<<(std::ostream& out, const GUID& guid) {
  return out << kycom::GuidToUtf8(guid);
}
