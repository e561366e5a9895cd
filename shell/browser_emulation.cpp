#include "shell/browser_emulation.h"

#include <algorithm>

#include "platform/com/registry.h"

namespace {

// The version text is read into a 64-byte buffer, as the browser keeps it short.
constexpr DWORD kVersionBytes = 64;

// Reads a REG_SZ value; false when it is missing, not text or too long.
bool ReadVersionText(HKEY key, const char16_t* name, std::u16string* text) {
  char16_t buffer[kVersionBytes / sizeof(char16_t) + 1] = {};
  DWORD type = 0;
  DWORD size = kVersionBytes;
  if (::RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size) !=
          ERROR_SUCCESS ||
      type != REG_SZ) {
    return false;
  }
  // The stored text need not end with a NUL inside the buffer: stop at its size.
  const size_t length = std::min<size_t>(size / sizeof(char16_t), kVersionBytes / sizeof(char16_t));
  text->assign(buffer, length);
  const size_t nul = text->find(u'\0');
  if (nul != std::u16string::npos) text->resize(nul);
  return true;
}

// The number at the start of the text (0 when there is none).
DWORD LeadingNumber(const std::u16string& text) {
  DWORD value = 0;
  for (char16_t c : text) {
    if (c < u'0' || c > u'9') break;
    if (value > 100000) return 0;  // no browser version; keeps the sum in range
    value = value * 10 + static_cast<DWORD>(c - u'0');
  }
  return value;
}

}  // namespace

DWORD BrowserEmulationValue(DWORD majorVersion) {
  switch (majorVersion) {
    case 8:
      return 8888;
    case 9:
      return 9999;
    case 10:
      return 10001;
    case 11:
      return 11001;
    default:
      return 0;
  }
}

void SetBrowserEmulation(const std::u16string& exeName) {
  HKEY key = nullptr;
  if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, kybrowser::kBrowserKey, 0, KEY_READ, &key) !=
      ERROR_SUCCESS) {
    return;
  }
  DWORD major = 0;
  std::u16string text;
  if (ReadVersionText(key, u"svcVersion", &text) && text.find(u'.') != std::u16string::npos) {
    major = LeadingNumber(text);
  }
  if (major == 0 && ReadVersionText(key, u"Version", &text)) {
    const size_t dot = text.find(u'.');
    if (dot == std::u16string::npos) {
      ::RegCloseKey(key);
      return;
    }
    major = LeadingNumber(text.substr(0, dot));
  }
  ::RegCloseKey(key);
  const DWORD mode = BrowserEmulationValue(major);
  if (mode == 0) return;
  if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, kybrowser::kBrowserEmulationKey, 0, KEY_WRITE, &key) !=
      ERROR_SUCCESS) {
    return;
  }
  ::RegSetValueExW(key, exeName.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&mode),
                   sizeof mode);
  ::RegCloseKey(key);
}
