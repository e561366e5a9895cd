#include "base/record_reader.h"

#include "base/json_text.h"
#include "base/le_bytes.h"
#include "platform/sys/diag_log.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

namespace {

// Deep enough for every page table; deeper texts go to the tree.
constexpr int kMaxDepth = 32;
// Integers of more digits may need jsoncpp's own overflow rules.
constexpr int kMaxDigits = 18;

enum class Kind : uint8_t { kNull, kFalse, kTrue, kInt, kString, kArray, kObject };

// One value of the text. Strings: the bytes between the quotes; arrays and
// objects: from the bracket to past the closing one.
struct Span {
  Kind kind = Kind::kNull;
  bool escaped = false;
  int64_t number = 0;
  const char* begin = nullptr;
  const char* end = nullptr;
};

struct Member {
  const char* key;
  size_t keyLength;
  Span value;
};

const char* SkipSpaces(const char* p, const char* end) {
  while (p != end && (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n')) ++p;
  return p;
}

bool IsSimpleEscape(char c) {
  return c == '"' || c == '\\' || c == '/' || c == 'b' || c == 'f' || c == 'n' || c == 'r' ||
         c == 't';
}

// The code unit of the four digits at `p` (there are four), or -1.
int32_t CodeUnit(const char* p) { return JsonEscapeCodeUnit(std::string_view(p, 4), 0); }

// A unicode escape the reader takes: four digits and no first half of a surrogate
// pair (those pairs go to the tree).
bool IsPlainUnicodeEscape(const char* p, const char* end) {
  if (end - p < 4) return false;
  const int32_t unit = CodeUnit(p);
  return unit >= 0 && (unit < 0xD800 || unit > 0xDBFF);
}

// `p` is past the opening quote. Answers past the closing quote, or null.
const char* ReadString(const char* p, const char* end, Span& out) {
  out.kind = Kind::kString;
  out.begin = p;
  out.escaped = false;
  while (p != end) {
    // Eight bytes at a time past those that are neither quote nor backslash.
    while (end - p >= 8) {
      uint64_t word = 0;
      std::memcpy(&word, p, 8);
      if (HasByte(word, '"') || HasByte(word, '\\')) break;
      p += 8;
    }
    if (p == end) break;
    const char c = *p;
    if (c == '"') {
      out.end = p;
      return p + 1;
    }
    if (c != '\\') {
      ++p;
      continue;
    }
    if (end - p < 2) return nullptr;
    out.escaped = true;
    if (p[1] == 'u') {
      if (!IsPlainUnicodeEscape(p + 2, end)) return nullptr;
      p += 6;
    } else {
      if (!IsSimpleEscape(p[1])) return nullptr;
      p += 2;
    }
  }
  return nullptr;
}

const char* ReadNumber(const char* p, const char* end, Span& out) {
  const bool negative = *p == '-';
  if (negative) ++p;
  const char* digits = p;
  uint64_t value = 0;
  while (p != end && *p >= '0' && *p <= '9') value = value * 10 + static_cast<uint64_t>(*p++ - '0');
  const auto count = p - digits;
  if (count == 0 || count > kMaxDigits) return nullptr;
  if (p != end && (*p == '.' || *p == 'e' || *p == 'E')) return nullptr;  // a real
  out.kind = Kind::kInt;
  out.number = negative ? -static_cast<int64_t>(value) : static_cast<int64_t>(value);
  return p;
}

const char* ReadLiteral(const char* p, const char* end, const char* word, size_t length, Kind kind,
                        Span& out) {
  if (static_cast<size_t>(end - p) < length || std::memcmp(p, word, length) != 0) return nullptr;
  out.kind = kind;
  return p + length;
}

// Reads (and checks the whole of) the value at `p`, spaces skipped before it.
// Answers past the value, or null for what the reader leaves to the tree.
const char* ReadValue(const char* p, const char* end, int depth, Span& out) {
  p = SkipSpaces(p, end);
  if (p == end) return nullptr;
  out.begin = p;
  switch (*p) {
    case '"':
      return ReadString(p + 1, end, out);
    case 't':
      return ReadLiteral(p, end, "true", 4, Kind::kTrue, out);
    case 'f':
      return ReadLiteral(p, end, "false", 5, Kind::kFalse, out);
    case 'n':
      return ReadLiteral(p, end, "null", 4, Kind::kNull, out);
    case '[': {
      if (depth >= kMaxDepth) return nullptr;
      out.kind = Kind::kArray;
      p = SkipSpaces(p + 1, end);
      if (p != end && *p == ']') {
        out.end = p + 1;
        return out.end;
      }
      for (;;) {
        Span element;
        p = ReadValue(p, end, depth + 1, element);
        if (p == nullptr) return nullptr;
        p = SkipSpaces(p, end);
        if (p == end) return nullptr;
        if (*p == ']') break;
        if (*p != ',') return nullptr;
        ++p;
      }
      out.end = p + 1;
      return out.end;
    }
    case '{': {
      if (depth >= kMaxDepth) return nullptr;
      out.kind = Kind::kObject;
      p = SkipSpaces(p + 1, end);
      if (p != end && *p == '}') {
        out.end = p + 1;
        return out.end;
      }
      for (;;) {
        if (p == end || *p != '"') return nullptr;
        Span key;
        p = ReadString(p + 1, end, key);
        if (p == nullptr || key.escaped) return nullptr;
        p = SkipSpaces(p, end);
        if (p == end || *p != ':') return nullptr;
        Span value;
        p = ReadValue(p + 1, end, depth + 1, value);
        if (p == nullptr) return nullptr;
        p = SkipSpaces(p, end);
        if (p == end) return nullptr;
        if (*p == '}') break;
        if (*p != ',') return nullptr;
        p = SkipSpaces(p + 1, end);
      }
      out.end = p + 1;
      return out.end;
    }
    default:
      if (*p == '-' || (*p >= '0' && *p <= '9')) return ReadNumber(p, end, out);
      return nullptr;
  }
}

// The elements of an array already read whole, one after the other.
class Elements {
 public:
  explicit Elements(const Span& array)
      : m_p(array.kind == Kind::kArray ? array.begin + 1 : nullptr), m_end(array.end) {}
  // False past the last element.
  bool Next(Span& element) {
    if (m_p == nullptr) return false;
    const char* p = SkipSpaces(m_p, m_end);
    if (*p == ']') {
      m_p = nullptr;
      return false;
    }
    p = ReadValue(p, m_end, 0, element);
    p = SkipSpaces(p, m_end);
    m_p = *p == ',' ? p + 1 : nullptr;
    return true;
  }

 private:
  const char* m_p;
  const char* m_end;
};

// An object's members, kept on a stack shared by the nested objects of one
// set; read (and checked) from the text when made.
class Members {
 public:
  // `p` is at the opening brace.
  Members(std::vector<Member>& stack, const char* p, const char* end, int depth)
      : m_stack(stack), m_base(stack.size()) {
    if (depth >= kMaxDepth) return;
    p = SkipSpaces(p + 1, end);
    if (p != end && *p == '}') {
      m_end = p + 1;
      return;
    }
    for (;;) {
      if (p == end || *p != '"') return;
      Span key;
      p = ReadString(p + 1, end, key);
      if (p == nullptr || key.escaped) return;
      p = SkipSpaces(p, end);
      if (p == end || *p != ':') return;
      Span value;
      p = ReadValue(p + 1, end, depth + 1, value);
      if (p == nullptr) return;
      m_stack.push_back({key.begin, static_cast<size_t>(key.end - key.begin), value});
      p = SkipSpaces(p, end);
      if (p == end) return;
      if (*p == '}') break;
      if (*p != ',') return;
      p = SkipSpaces(p + 1, end);
    }
    m_end = p + 1;
  }
  // The members of a value already read: none for null.
  Members(std::vector<Member>& stack, const Span& object) : m_stack(stack), m_base(stack.size()) {
    if (object.kind == Kind::kObject) {
      Members read(stack, object.begin, object.end, 0);
      m_end = read.m_end;
      read.m_base = stack.size();  // hand the members over
    }
  }
  ~Members() { m_stack.resize(m_base); }
  Members(const Members&) = delete;
  Members& operator=(const Members&) = delete;

  // Past the closing brace; null when the reader leaves the text to the tree.
  const char* End() const { return m_end; }

  // The last member of that key (as a parsed object keeps it), or null.
  Span Find(const char* key) const {
    const size_t length = std::strlen(key);
    for (size_t i = m_stack.size(); i > m_base; --i) {
      const Member& m = m_stack[i - 1];
      if (m.keyLength == length && m.key[0] == key[0] && std::memcmp(m.key, key, length) == 0)
        return m.value;
    }
    return Span{};
  }

 private:
  std::vector<Member>& m_stack;
  size_t m_base;
  const char* m_end = nullptr;
};

// ---- conversions, as the tree path does them ----

bool NumberBits(const Span& v, FieldRead rule, uint32_t& bits) {
  int64_t i = 0;
  switch (v.kind) {
    case Kind::kNull:
    case Kind::kFalse:
      i = 0;
      break;
    case Kind::kTrue:
      i = 1;
      break;
    case Kind::kInt:
      i = v.number;
      break;
    default:
      return false;
  }
  switch (rule) {
    case FieldRead::kLow32OfReal:
      break;
    case FieldRead::kAsUInt:
      if (i < 0 || i > std::numeric_limits<uint32_t>::max()) return false;
      break;
    case FieldRead::kAsInt:
      if (i < std::numeric_limits<int32_t>::min() || i > std::numeric_limits<int32_t>::max())
        return false;
      break;
  }
  bits = static_cast<uint32_t>(static_cast<uint64_t>(i));
  return true;
}

char Unescaped(char c) {
  switch (c) {
    case 'b':
      return '\b';
    case 'f':
      return '\f';
    case 'n':
      return '\n';
    case 'r':
      return '\r';
    case 't':
      return '\t';
    default:
      return c;  // " \ /
  }
}

// Zero-filled and cut at the field, like the tree's text.
bool WriteText(const Span& v, uint8_t* p, uint32_t size) {
  if (v.kind != Kind::kNull && v.kind != Kind::kString) return false;
  std::memset(p, 0, size);
  if (v.kind == Kind::kNull) return true;
  if (!v.escaped) {
    std::memcpy(p, v.begin, std::min<size_t>(static_cast<size_t>(v.end - v.begin), size));
    return true;
  }
  uint32_t n = 0;
  const auto put = [&](uint32_t byte) {
    if (n < size) p[n++] = static_cast<uint8_t>(byte);
  };
  for (const char* s = v.begin; s != v.end && n < size; ++s) {
    if (*s != '\\') {
      put(static_cast<uint8_t>(*s));
    } else if (s[1] != 'u') {
      put(static_cast<uint8_t>(Unescaped(*++s)));
    } else {
      // UTF-8 of the code unit, as the tree's reader writes it.
      const auto unit = static_cast<uint32_t>(CodeUnit(s + 2));
      s += 5;
      if (unit <= 0x7F) {
        put(unit);
      } else if (unit <= 0x7FF) {
        put(0xC0 | (unit >> 6));
        put(0x80 | (unit & 0x3F));
      } else {
        put(0xE0 | (unit >> 12));
        put(0x80 | ((unit >> 6) & 0x3F));
        put(0x80 | (unit & 0x3F));
      }
    }
  }
  return true;
}

struct Reader {
  const FieldContext& ctx;
  std::vector<Member>& stack;

  bool Object(const RecordTable& table, const Span& object, uint8_t* record) {
    if (object.kind != Kind::kNull && object.kind != Kind::kObject) return false;
    const Members members(stack, object);
    return Fields(table, members, record);
  }

  bool Fields(const RecordTable& table, const Members& members, uint8_t* record) {
    for (uint32_t i = 0; i < table.fieldCount; ++i) {
      if (!Field(table.fields[i], table, members, record)) return false;
    }
    return true;
  }

  bool Field(const FieldDesc& f, const RecordTable& table, const Members& members,
             uint8_t* record) {
    if (f.access == FieldAccess::kGetOnly) return true;
    if (f.setIf != nullptr && !f.setIf({record, table.size}, ctx)) return true;
    uint8_t* p = record + f.offset;
    const Span value = members.Find(f.key);
    const FieldAbsent rule = f.absent == FieldAbsent::kTableRule ? table.absent : f.absent;
    const bool keep = rule == FieldAbsent::kKeep;
    if (value.kind == Kind::kNull && keep) return true;
    if (f.count == 0) return Element(f, value, p);
    const uint32_t n = ElementCount(f, ctx);
    if (f.rows == 0) return Row(f, value, p, n, keep);
    if (value.kind != Kind::kNull && value.kind != Kind::kArray) return false;
    Elements rows(value);
    const uint32_t rowStride = FieldRowStride(f);
    for (uint32_t r = 0; r < f.rows; ++r) {
      Span row;
      if (!rows.Next(row) && keep) break;
      if (!Row(f, row, p + size_t{r} * rowStride, n, keep)) return false;
    }
    return true;
  }

  bool Row(const FieldDesc& f, const Span& row, uint8_t* p, uint32_t n, bool keep) {
    if (row.kind != Kind::kNull && row.kind != Kind::kArray) return false;
    Elements elements(row);
    const uint32_t stride = FieldStride(f);
    for (uint32_t j = 0; j < n; ++j) {
      Span element;
      if (!elements.Next(element) && keep) break;
      if (!Element(f, element, p + size_t{j} * stride)) return false;
    }
    return true;
  }

  bool Element(const FieldDesc& f, const Span& given, uint8_t* p) {
    Span v = given;
    if (f.form == ArrayForm::kItem) {
      if (given.kind != Kind::kNull && given.kind != Kind::kObject) return false;
      v = Members(stack, given).Find("item");
    }
    switch (f.kind) {
      case FieldKind::kU8:
      case FieldKind::kU16:
      case FieldKind::kU32:
      case FieldKind::kI8:
      case FieldKind::kI16:
      case FieldKind::kI32: {
        uint32_t bits = 0;
        if (!NumberBits(v, f.read, bits)) return false;
        StoreLe(p, FieldElementSize(f), bits);
        return true;
      }
      case FieldKind::kBits: {
        uint32_t bits = 0;
        if (!NumberBits(v, f.read, bits)) return false;
        const uint32_t shifted = bits << std::countr_zero(f.mask);
        StoreLe(p, f.size, (LoadLe(p, f.size) & ~f.mask) | (shifted & f.mask));
        return true;
      }
      case FieldKind::kText:
        return WriteText(v, p, f.size);
      case FieldKind::kObject:
        return Object(*f.sub, v, p);
      case FieldKind::kSchedule:
      case FieldKind::kCustom:
        break;
    }
    return false;
  }
};

// Schedules and custom hooks read the object itself.
bool NeedsTree(const RecordTable& table) {
  for (uint32_t i = 0; i < table.fieldCount; ++i) {
    const FieldDesc& f = table.fields[i];
    if (f.kind == FieldKind::kSchedule || f.kind == FieldKind::kCustom) return true;
    if (f.kind == FieldKind::kObject && NeedsTree(*f.sub)) return true;
  }
  return false;
}

// The whole text read as one value of `kind`, nothing but spaces after it.
bool ReadWhole(std::string_view text, Kind kind, Span& root) {
  const char* begin = text.data();
  const char* end = begin + text.size();
  const char* p = SkipSpaces(begin, end);
  if (p == end || *p != (kind == Kind::kArray ? '[' : '{')) return false;
  p = ReadValue(p, end, 0, root);
  return p != nullptr && SkipSpaces(p, end) == end;
}

}  // namespace

bool ApplyArrayTextDirect(std::string_view text, const RecordTable& table, RecordList& records,
                          const FieldContext& ctx) {
  if (records.Empty() || records.RecordSize() < table.size || NeedsTree(table)) return false;
  const char* end = text.data() + text.size();
  const char* p = SkipSpaces(text.data(), end);
  if (p == end || *p != '[') return false;
  p = SkipSpaces(p + 1, end);
  if (p == end || *p == ']') return false;  // no elements: the tree's rule
  try {
    std::vector<Member> stack;
    stack.reserve(64);
    Reader reader{ctx, stack};
    // Each element is read and applied in one go: the edit is kept only
    // when the whole text has been read.
    RecordList edited = records;
    for (size_t i = 0;; ++i) {
      if (i == records.Count() || p == end) return false;
      uint8_t* record = edited.At(i).data();
      if (*p == '{') {
        const Members members(stack, p, end, 1);
        if (members.End() == nullptr || !reader.Fields(table, members, record)) return false;
        p = members.End();
      } else {
        Span null;
        p = ReadLiteral(p, end, "null", 4, Kind::kNull, null);
        if (p == nullptr || !reader.Object(table, null, record)) return false;
      }
      if (table.writesSize) StoreLe32(record, table.size);
      p = SkipSpaces(p, end);
      if (p == end) return false;
      if (*p == ']') break;
      if (*p != ',') return false;
      p = SkipSpaces(p + 1, end);
    }
    if (SkipSpaces(p + 1, end) != end) return false;
    records = std::move(edited);
    return true;
  } catch (...) {
    kyplat::LogCaught("record-reader");
    return false;  // out of memory: the tree path decides
  }
}

bool ApplyObjectTextDirect(std::string_view text, const RecordTable& table,
                           std::span<uint8_t> record, const FieldContext& ctx) {
  if (record.size() < table.size || NeedsTree(table)) return false;
  try {
    Span root;
    if (!ReadWhole(text, Kind::kObject, root)) return false;
    if (SkipSpaces(root.begin + 1, root.end) + 1 == root.end) return false;  // {}
    std::vector<Member> stack;
    stack.reserve(64);
    Reader reader{ctx, stack};
    std::vector<uint8_t> edited(record.begin(), record.end());
    if (!reader.Object(table, root, edited.data())) return false;
    if (table.writesSize) StoreLe32(edited.data(), table.size);
    std::memcpy(record.data(), edited.data(), edited.size());
    return true;
  } catch (...) {
    kyplat::LogCaught("record-reader");
    return false;
  }
}
