/*
 * Converts text between the control's UTF-16, jsoncpp's UTF-8 and the ANSI code page, and wraps
 * jsoncpp parsing and writing in those encodings. Every converter first cuts its input at the
 * first NUL. The UTF-16 to UTF-8 direction joins surrogate pairs, and the reverse validates each
 * UTF-8 sequence; both emit U+FFFD for anything malformed. ParseJsonW converts to UTF-8, refuses
 * escaped surrogate halves the reader would join, and catches the reader's throws. JsonRefusalText
 * then explains a refusal from the same reader's errors. The writers and reply builders go the
 * other way, from a jsoncpp value through FastWriter to UTF-16.
 */
#include "base/json_text.h"

#include "platform/sys/diag_log.h"
#include "platform/sys/utf16.h"

#include <exception>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

namespace {

constexpr char16_t kReplacement = 0xFFFD;

template <typename Char>
std::basic_string_view<Char> UpToNul(std::basic_string_view<Char> text) {
  // Nothing after the first NUL reaches any converter.
  const auto nul = text.find(Char(0));
  return nul == std::basic_string_view<Char>::npos ? text : text.substr(0, nul);
}

bool IsHighSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char32_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

void AppendUtf8(std::string& out, char32_t c) {
  // Chooses 1 to 4 bytes by the size of the code point: U+20AC needs three, giving E2 82 AC.
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

void AppendUtf16(std::u16string& out, char32_t c) {
  // Code points above U+FFFF split into a pair: U+1F600 minus 0x10000 is 0xF600, whose top ten
  // bits 0x3D give D83D and whose low ten bits 0x200 give DE00.
  if (c < 0x10000) {
    out += static_cast<char16_t>(c);
  } else {
    c -= 0x10000;
    out += static_cast<char16_t>(0xD800 | (c >> 10));
    out += static_cast<char16_t>(0xDC00 | (c & 0x3FF));
  }
}

}  // namespace

std::string WideToUtf8(std::u16string_view text) {
  text = UpToNul(text);
  std::string out;
  // Each code unit gives at least one byte, so the input length is a lower bound on the output.
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (IsHighSurrogate(c) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
      // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600, and the low half is skipped with
      // the extra increment.
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (IsHighSurrogate(c) || IsLowSurrogate(c)) {
      // A half without its partner becomes U+FFFD, so the UTF-8 output never holds an encoded
      // surrogate.
      c = kReplacement;
    }
    AppendUtf8(out, c);
  }
  return out;
}

std::u16string Utf8ToWString(std::string_view text) {
  text = UpToNul(text);
  std::u16string out;
  out.reserve(text.size());
  const size_t n = text.size();
  size_t i = 0;
  while (i < n) {
    const auto lead = static_cast<unsigned char>(text[i]);
    ++i;
    if (lead < 0x80) {
      out += static_cast<char16_t>(lead);
      continue;
    }
    // Length and the allowed range of the second byte, which rules out
    // overlong forms, UTF-16 surrogates and values above U+10FFFF.
    int more = 0;
    unsigned char lo = 0x80, hi = 0xBF;
    char32_t c = 0;
    // C0 and C1 could only start overlong forms and F5 to FF would exceed U+10FFFF. Those leads,
    // and stray continuation bytes 80 to BF, fall to the else branch and each become one U+FFFD.
    if (lead >= 0xC2 && lead <= 0xDF) {
      more = 1;
      c = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      more = 2;
      c = lead & 0x0F;
      // E0 needs a second byte of at least A0, ED one of at most 9F, F0 at least 90 and F4 at most
      // 8F.
      if (lead == 0xE0) lo = 0xA0;
      if (lead == 0xED) hi = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      more = 3;
      c = lead & 0x07;
      if (lead == 0xF0) lo = 0x90;
      if (lead == 0xF4) hi = 0x8F;
    } else {
      out += kReplacement;
      continue;
    }
    bool ok = true;
    for (int k = 0; k < more; ++k) {
      // A sequence cut off by the end of the text gives a single U+FFFD for all of it.
      if (i >= n) {
        ok = false;
        break;
      }
      const auto b = static_cast<unsigned char>(text[i]);
      if (b < lo || b > hi) {
        ok = false;  // the offending byte starts the next sequence
        break;
      }
      c = (c << 6) | (b & 0x3F);
      ++i;
      // Only the second byte has a narrowed range; later continuation bytes accept the full 80 to
      // BF.
      lo = 0x80;
      hi = 0xBF;
    }
    if (ok) {
      AppendUtf16(out, c);
    } else {
      // With E2 82 41, the bytes E2 82 become one U+FFFD, and the unconsumed 41 is then read as
      // 'A'.
      out += kReplacement;
    }
  }
  return out;
}

std::string WideToAnsi(std::u16string_view text) { return kyplat::Utf16ToAnsi(UpToNul(text)); }

// Malformed UTF-8 has already become U+FFFD before the ANSI conversion sees it.
std::string Utf8ToAnsi(std::string_view text) { return WideToAnsi(Utf8ToWString(text)); }

namespace {

// The reader joins a high-surrogate escape with whatever escape follows it
// ("\ud800\u0041" reads as U+10041), so text that names no character would
// pass as another one. Such a pair is broken JSON, as a high surrogate
// followed by no escape at all is to the reader.
bool HasBrokenSurrogatePair(std::string_view text) {
  // Stops one short of the end, because an escape needs at least a backslash and a letter.
  for (size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != '\\') continue;
    if (text[i + 1] == 'u') {
      const int unit = JsonEscapeCodeUnit(text, i + 2);
      if (unit >= 0 && IsHighSurrogate(unit)) {
        const int next = i + 7 < text.size() && text[i + 6] == '\\' && text[i + 7] == 'u'
                             ? JsonEscapeCodeUnit(text, i + 8)
                             : -1;
        if (next < 0 || !IsLowSurrogate(next)) return true;
        i += 6;  // the low half is read with its pair
      }
      if (unit >= 0) i += 4;
    }
    ++i;  // an escape's second character is never the start of another
  }
  return false;
}

}  // namespace

int JsonEscapeCodeUnit(std::string_view text, std::size_t at) {
  // Comparing at with the size first keeps the subtraction from wrapping.
  if (at > text.size() || text.size() - at < 4) return -1;
  int unit = 0;
  for (std::size_t i = at; i < at + 4; ++i) {
    const char c = text[i];
    const int digit = c >= '0' && c <= '9'   ? c - '0'
                      : c >= 'a' && c <= 'f' ? c - 'a' + 10
                      : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                             : -1;
    if (digit < 0) return -1;
    // Digits of either case accumulate most significant first: 00e9 gives 233.
    unit = unit * 16 + digit;
  }
  return unit;
}

bool ParseJsonW(Json::Reader& reader, std::u16string_view text, Json::Value& root) {
  try {
    const std::string utf8 = WideToUtf8(text);
    // Lone surrogates in the UTF-16 input have already become U+FFFD, so this test only catches
    // escaped halves written inside the JSON text.
    if (HasBrokenSurrogatePair(utf8)) {
      // root is reset on every refusal, so the caller never sees a partly filled tree.
      root = Json::Value();
      return false;
    }
    return reader.parse(utf8.data(), utf8.data() + utf8.size(), root);
  } catch (const std::exception&) {
    kyplat::LogCaught("json-parse");
    // The reader throws on nesting deeper than its stack limit.
    root = Json::Value();
    return false;
  }
}

std::string JsonRefusalText(const Json::Reader& reader, std::u16string_view text) {
  const std::string utf8 = WideToUtf8(text);
  // These are the errors of the reader's last parse, so the reader must be the one ParseJsonW just
  // used on this same text.
  const std::vector<Json::Reader::StructuredError> errors = reader.getStructuredErrors();
  if (errors.empty()) {
    // No structured errors means the refusal came from outside the reader's own checks: either the
    // broken-pair test or a caught throw. Repeating the test tells the two apart.
    return HasBrokenSurrogatePair(utf8) ? "a \\u escape names half a character (a surrogate "
                                          "without its partner)"
                                        : "nested deeper than the reader goes";
  }
  const Json::Reader::StructuredError& first = errors.front();
  // Clamping keeps a negative or too-large offset inside the text.
  const size_t at =
      std::min(static_cast<size_t>(std::max<ptrdiff_t>(first.offset_start, 0)), utf8.size());
  // Characters, not bytes: each byte that does not continue a UTF-8 sequence.
  size_t character = 1;
  // For "é,x" and a byte offset of 3, C3 counts, A9 continues and 2C counts, so the position is
  // character 3, the x.
  for (size_t i = 0; i < at; ++i) character += (static_cast<unsigned char>(utf8[i]) & 0xC0) != 0x80;
  // Trailing dots and spaces are trimmed so the position reads on directly after the message.
  std::string message = first.message;
  while (!message.empty() && (message.back() == '.' || message.back() == ' ')) message.pop_back();
  return message + (at == utf8.size() ? " at the end of the text (character " : " at character ") +
         std::to_string(character) + (at == utf8.size() ? ")" : "");
}

std::u16string JsonWriteW(Json::FastWriter& writer, const Json::Value& value) {
  // The writer belongs to the caller, so repeated writes can share one.
  return Utf8ToWString(writer.write(value));
}

std::u16string JsonWriteW(const Json::Value& value) {
  Json::FastWriter writer;
  return JsonWriteW(writer, value);
}

std::u16string JsonValueToWString(const Json::Value& value) {
  switch (value.type()) {
    case Json::stringValue:
    case Json::intValue:
    case Json::uintValue:
    case Json::realValue:
    case Json::booleanValue:
      // Numbers and booleans come out as jsoncpp's own text for them.
      return Utf8ToWString(value.asString());
    default:
      return {};
  }
}

std::u16string JsonPathText(const Json::Value& value) {
  // Non-strings take the ordinary route; only strings need the whole-text path below.
  if (!value.isString()) return JsonValueToWString(value);
  const char* begin = nullptr;
  const char* end = nullptr;
  // A string without data pointers reads as an empty path.
  if (!value.getString(&begin, &end) || !begin) return {};
  // The NULs kept, and a lone surrogate kept as one: the path rule refuses
  // both.
  return kyplat::PathUtf8ToUtf16(std::string_view(begin, static_cast<size_t>(end - begin)));
}

std::u16string MakeResultJson(int32_t code, const Json::Value& data) {
  Json::Value reply(Json::objectValue);
  // reply starts as an empty object, so these two assignments create its only members.
  reply["Code"] = code;
  reply["Data"] = data;
  return JsonWriteW(reply);
}

std::u16string MakeResultCode(int32_t code) { return MakeResultJson(code, Json::Value("null")); }

#pragma GCC diagnostic pop
