/*
 * Converts between UTF-8 and UTF-16 one code point at a time, using two helpers that encode a
 * single code point. Decoding either pairs surrogates or reads a lead byte with its continuation
 * bytes. Any sequence that is cut short, overlong, a lone surrogate, beyond U+10FFFF or starts
 * with a bad lead byte becomes U+FFFD, so conversion never fails.
 */
#include "platform/win/utf16.h"

#include <cstdint>

namespace kyplat {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Picks the length from the code point's size; for example, U+00E9 becomes 0xC3 (0xC0 | 0xE9 >> 6)
// and then 0xA9 (0x80 | 0x29).
void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// For example, U+1F600 minus 0x10000 is 0xF600, which gives the high surrogate 0xD83D (0xD800 +
// 0x3D) and the low surrogate 0xDE00 (0xDC00 + 0x200).
void AppendUtf16(std::u16string& out, char32_t cp) {
  if (cp < 0x10000) {
    out += static_cast<char16_t>(cp);
  } else {
    cp -= 0x10000;
    out += static_cast<char16_t>(0xD800 + (cp >> 10));
    out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
  }
}

}  // namespace

std::string Utf16ToUtf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    // A high surrogate counts as a pair only when a low surrogate follows; otherwise it becomes
    // U+FFFD on its own, and the next unit is read separately.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = kReplacement;  // lone surrogate
    }
    AppendUtf8(out, c);
  }
  return out;
}

std::u16string Utf8ToUtf16(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<std::uint8_t>(text[i]);
    int extra = 0;
    char32_t cp = 0;
    char32_t minimum = 0;
    if (lead < 0x80) {
      cp = lead;
    } else if ((lead & 0xE0) == 0xC0) {
      extra = 1, cp = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
      extra = 2, cp = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
      extra = 3, cp = lead & 0x07, minimum = 0x10000;
    } else {
      out += static_cast<char16_t>(kReplacement);
      ++i;
      continue;
    }
    int taken = 0;
    // Stops at the first byte that is not a continuation byte; that byte is not consumed, and it
    // starts the next sequence.
    while (taken < extra && i + 1 + taken < text.size() &&
           (static_cast<std::uint8_t>(text[i + 1 + taken]) & 0xC0) == 0x80) {
      cp = (cp << 6) | (static_cast<std::uint8_t>(text[i + 1 + taken]) & 0x3F);
      ++taken;
    }
    i += 1 + taken;
    // `minimum` rejects overlong forms: C0 80 decodes to 0, which is below 0x80, so it yields
    // U+FFFD.
    if (taken < extra || cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
      cp = kReplacement;  // truncated, overlong or out of range
    }
    AppendUtf16(out, cp);
  }
  return out;
}

}  // namespace kyplat
