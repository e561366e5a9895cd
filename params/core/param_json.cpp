#include "params/core/param_json.h"

#include "params/core/param_text.h"
#include "platform/sys/diag_log.h"

namespace {

// The check behind IsWrittenParamJson: a strict reader of the writer's own
// form that only says yes or no.
class WrittenJsonCheck {
 public:
  explicit WrittenJsonCheck(std::string_view text) : m_p(text.data()), m_end(m_p + text.size()) {}

  bool Whole() {
    if (!Value(0)) return false;
    if (m_p < m_end && *m_p == '\n') ++m_p;
    return m_p == m_end;
  }

 private:
  // Deeper texts go through the reader, which also decides where they fail.
  static constexpr int kMaxDepth = 64;

  bool Value(int depth) {
    if (m_p == m_end) return false;
    switch (*m_p) {
      case '{':
        return depth < kMaxDepth && Object(depth + 1);
      case '[':
        return depth < kMaxDepth && Array(depth + 1);
      case '"':
        return String(nullptr);
      case 't':
        return Word("true");
      case 'f':
        return Word("false");
      case 'n':
        return Word("null");
      default:
        return Integer();
    }
  }

  bool Object(int depth) {
    ++m_p;
    if (m_p < m_end && *m_p == '}') return ++m_p, true;
    std::string_view previous;
    for (bool first = true;; first = false) {
      std::string_view key;
      if (m_p == m_end || *m_p != '"' || !String(&key)) return false;
      // The writer's map order (bytes compared unsigned, a prefix first),
      // each key once.
      if (!first && !(previous < key)) return false;
      previous = key;
      if (m_p == m_end || *m_p != ':') return false;
      ++m_p;
      if (!Value(depth)) return false;
      if (m_p == m_end) return false;
      if (*m_p == '}') return ++m_p, true;
      if (*m_p++ != ',') return false;
    }
  }

  bool Array(int depth) {
    ++m_p;
    if (m_p < m_end && *m_p == ']') return ++m_p, true;
    for (;;) {
      if (!Value(depth) || m_p == m_end) return false;
      if (*m_p == ']') return ++m_p, true;
      if (*m_p++ != ',') return false;
    }
  }

  // A key (`key` not null) must be plain printable ASCII, so that its bytes
  // are the key itself.
  bool String(std::string_view* key) {
    const char* start = ++m_p;
    while (m_p < m_end) {
      const auto c = static_cast<unsigned char>(*m_p);
      if (c == '"') {
        if (key) *key = std::string_view(start, static_cast<size_t>(m_p - start));
        ++m_p;
        return true;
      }
      // The writer escapes control characters and everything beyond ASCII.
      if (c < 0x20 || c >= 0x80) return false;
      if (c != '\\') {
        ++m_p;
        continue;
      }
      if (key || m_end - m_p < 2) return false;
      const char e = m_p[1];
      if (e == '"' || e == '\\' || e == 'b' || e == 'f' || e == 'n' || e == 'r' || e == 't') {
        m_p += 2;
        continue;
      }
      if (e != 'u' || !Escape()) return false;
    }
    return false;
  }

  // \uXXXX as the writer writes it: lower-case hex, for a control character
  // without a short escape, a character beyond ASCII, or a surrogate pair.
  bool Escape() {
    unsigned code = 0;
    if (!Hex4(m_p + 2, &code)) return false;
    m_p += 6;
    if (code < 0x20)
      return code != '\b' && code != '\f' && code != '\n' && code != '\r' && code != '\t';
    if (code < 0x80 || (code >= 0xDC00 && code <= 0xDFFF)) return false;
    if (code < 0xD800 || code > 0xDBFF) return true;
    unsigned low = 0;
    if (m_end - m_p < 6 || m_p[0] != '\\' || m_p[1] != 'u' || !Hex4(m_p + 2, &low)) return false;
    m_p += 6;
    return low >= 0xDC00 && low <= 0xDFFF;
  }

  bool Hex4(const char* p, unsigned* code) const {
    if (m_end - p < 4) return false;
    for (int i = 0; i < 4; ++i) {
      const char c = p[i];
      unsigned digit = 0;
      if (c >= '0' && c <= '9') {
        digit = static_cast<unsigned>(c - '0');
      } else if (c >= 'a' && c <= 'f') {
        digit = static_cast<unsigned>(c - 'a' + 10);
      } else {
        return false;
      }
      *code = *code * 16 + digit;
    }
    return true;
  }

  bool Word(std::string_view word) {
    if (static_cast<size_t>(m_end - m_p) < word.size() ||
        std::string_view(m_p, word.size()) != word) {
      return false;
    }
    m_p += word.size();
    return true;
  }

  // An integer the reader keeps as one and the writer writes back the same:
  // no "-0", no leading zero, at most 18 digits.
  bool Integer() {
    const bool negative = *m_p == '-';
    if (negative) ++m_p;
    const char* digits = m_p;
    while (m_p < m_end && *m_p >= '0' && *m_p <= '9') ++m_p;
    const auto count = m_p - digits;
    if (count == 0 || count > 18) return false;
    if (*digits == '0' && (count > 1 || negative)) return false;
    return m_p == m_end || (*m_p != '.' && *m_p != 'e' && *m_p != 'E');
  }

  const char* m_p;
  const char* m_end;
};

}  // namespace

bool IsWrittenParamJson(std::string_view text) { return WrittenJsonCheck(text).Whole(); }

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <json/reader.h>
#include <json/writer.h>

std::string WriteParamJson(const Json::Value& value) {
  Json::FastWriter writer;
  return writer.write(value);
}

bool ParseParamJson(std::string_view text, Json::Value& value) {
  Json::Value parsed;
  try {
    Json::Reader reader;
    if (!reader.parse(text.data(), text.data() + text.size(), parsed, false)) return false;
  } catch (...) {
    kyplat::LogCaught("param-json");
    return false;
  }
  value.swap(parsed);
  return true;
}
#pragma GCC diagnostic pop

bool ParseParam(const ParamText& param, Json::Value& value) {
  if (const Json::Value* parsed = param.Value()) {
    value = *parsed;
    return true;
  }
  return ParseParamJson(std::string_view(param.Text()), value);
}
