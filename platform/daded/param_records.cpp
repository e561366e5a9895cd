/*
 * Turns a device profile's JSON "params" section into per-type byte records. Each record is either
 * a hex text or an object of little-endian numbers, texts and byte runs at given offsets, and its
 * first four bytes are overwritten with its own length. ParseParamSection walks the type keys and
 * hands each one to ReadType. ReadType reads the current record set and an optional "defaults" set
 * through ReadRecordSet and ReadRecord, then checks that both sets agree in block and item sizes.
 * Every reader stops at the first error through Fail, and JSON exceptions become such a failure.
 */
#include "platform/daded/param_records.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "platform/daded/refusal.h"

namespace daded_standin {
namespace {

// Writes the low `width` bytes of v at r[at], least significant first; callers have already
// checked that they fit. Width 2 and v 0x1234 give the bytes 34 12.
void PutLe(std::vector<std::uint8_t>& r, std::size_t at, unsigned width, std::uint64_t v) {
  for (unsigned i = 0; i < width; ++i) r[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// The whole text must be one decimal or 0x/0X hexadecimal number. "0x" alone is read as decimal
// and fails at the 'x'.
bool ParseUnsigned(const std::string& text, std::uint64_t* out) {
  if (text.empty()) return false;
  const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  // strtoull only sets errno on failure, so it is cleared first; a value above unsigned long long
  // then shows as ERANGE from this call.
  errno = 0;
  char* end = nullptr;
  const unsigned long long v = std::strtoull(text.c_str() + (hex ? 2 : 0), &end, hex ? 16 : 10);
  // A '-' where the digits start is refused, since strtoull would otherwise wrap it to a huge
  // value.
  if (errno != 0 || end == nullptr || *end != '\0' || text[hex ? 2 : 0] == '-') return false;
  *out = v;
  return true;
}

// A number of `width` bytes: JSON integers (negatives as two's complement),
// booleans, or texts in decimal or 0x hexadecimal.
bool ReadSized(const Json::Value& v, unsigned width, std::uint64_t* out) {
  // Width 1 allows 0..255 and down to -128; width 2 allows 0xFFFF and -32768. Width 8 is
  // special-cased because shifting by 64 bits is undefined.
  const std::uint64_t max = width >= 8 ? ~0ull : (1ull << (8 * width)) - 1;
  const std::int64_t min = width >= 8 ? std::numeric_limits<std::int64_t>::min()
                                      : -static_cast<std::int64_t>(1ull << (8 * width - 1));
  // true and false count as 1 and 0 at any width.
  if (v.isBool()) {
    *out = v.asBool() ? 1 : 0;
    return true;
  }
  if (v.isUInt64()) {
    *out = v.asUInt64();
    return *out <= max;
  }
  // Negatives are stored as two's complement cut to the width: -1 at width 2 gives 0xFFFF, and
  // -32769 is refused as below min.
  if (v.isInt64()) {
    const std::int64_t s = v.asInt64();
    if (s < min) return false;
    *out = static_cast<std::uint64_t>(s) & max;
    return true;
  }
  // Texts go through ParseUnsigned, so a text can never give a negative value.
  if (v.isString()) {
    std::uint64_t u = 0;
    if (!ParseUnsigned(v.asString(), &u) || u > max) return false;
    *out = u;
    return true;
  }
  return false;
}

// Pairs hex digits into bytes, high nibble first, and skips spaces, tabs, newlines, colons and
// dashes wherever they stand. "0a:FF" gives 0A FF, and so does "0 a-F F". Any other character
// fails, and an empty text gives no bytes.
bool ReadHex(const std::string& text, std::vector<std::uint8_t>* out) {
  std::vector<std::uint8_t> bytes;
  int high = -1;
  for (char c : text) {
    if (c == ' ' || c == '\t' || c == '\n' || c == ':' || c == '-') continue;
    int nibble = -1;
    if (c >= '0' && c <= '9') nibble = c - '0';
    if (c >= 'a' && c <= 'f') nibble = c - 'a' + 10;
    if (c >= 'A' && c <= 'F') nibble = c - 'A' + 10;
    if (nibble < 0) return false;
    if (high < 0) {
      high = nibble;
    } else {
      bytes.push_back(static_cast<std::uint8_t>(high << 4 | nibble));
      high = -1;
    }
  }
  // A high nibble left over means an odd number of digits.
  if (high >= 0) return false;
  *out = std::move(bytes);
  return true;
}

// Parses an object key as a byte offset and checks that `width` bytes from there fit the record.
// For example, offset 6 with width 4 needs a size of at least 10.
bool ReadOffset(const std::string& key, std::uint32_t size, unsigned width, std::size_t* at) {
  std::uint64_t v = 0;
  if (!ParseUnsigned(key, &v) || v + width > size) return false;
  *at = static_cast<std::size_t>(v);
  return true;
}

// {"size": n, "u8"/"u16"/"u32"/"u64": {offset: number}, "text": {offset: text},
//  "bytes": {offset: hex}}; fields are written in that order.
bool ReadRecordObject(const Json::Value& v, std::uint32_t defaultSize,
                      std::vector<std::uint8_t>* out, std::string* error) {
  // Unknown keys are refused up front, so a misspelt field is reported rather than silently
  // ignored.
  for (const std::string& key : v.getMemberNames()) {
    if (key != "size" && key != "u8" && key != "u16" && key != "u32" && key != "u64" &&
        key != "text" && key != "bytes") {
      return Fail(error, "unknown record key \"" + key + "\"");
    }
  }
  std::uint64_t size = defaultSize;
  if (v.isMember("size") && !ReadSized(v["size"], 4, &size)) return Fail(error, "bad \"size\"");
  // The lower bound of 4 keeps room for the size word that ReadRecord writes afterwards.
  if (size < 4 || size > kMaxParamRecordSize) return Fail(error, "record size out of range");
  std::vector<std::uint8_t> r(static_cast<std::size_t>(size), 0);
  // Numbers go in u8, u16, u32, u64 order, then texts, then bytes, so a later kind overwrites an
  // earlier one where their offsets overlap.
  const struct {
    const char* key;
    unsigned width;
  } numbers[] = {{"u8", 1}, {"u16", 2}, {"u32", 4}, {"u64", 8}};
  for (const auto& n : numbers) {
    const Json::Value& map = v[n.key];
    if (map.isNull()) continue;
    if (!map.isObject()) return Fail(error, std::string("\"") + n.key + "\" must be an object");
    for (const std::string& off : map.getMemberNames()) {
      std::size_t at = 0;
      std::uint64_t value = 0;
      // Both checks use n.width: a u16 at offset 3 needs a size of 5 or more and a value in
      // 0..65535 or -32768..-1.
      if (!ReadOffset(off, r.size(), n.width, &at) || !ReadSized(map[off], n.width, &value)) {
        return Fail(error, std::string("bad \"") + n.key + "\" entry \"" + off + "\"");
      }
      PutLe(r, at, n.width, value);
    }
  }
  for (const char* key : {"text", "bytes"}) {
    const Json::Value& map = v[key];
    if (map.isNull()) continue;
    if (!map.isObject()) return Fail(error, std::string("\"") + key + "\" must be an object");
    for (const std::string& off : map.getMemberNames()) {
      std::vector<std::uint8_t> bytes;
      if (!map[off].isString()) return Fail(error, std::string("bad \"") + key + "\" entry");
      // Text bytes are copied as they are, with no terminating zero.
      if (std::strcmp(key, "text") == 0) {
        const std::string s = map[off].asString();
        bytes.assign(s.begin(), s.end());
      } else if (!ReadHex(map[off].asString(), &bytes)) {
        return Fail(error, "bad hex in \"bytes\" entry \"" + off + "\"");
      }
      std::size_t at = 0;
      // The run's own length is checked against the record; an empty run still needs its offset
      // inside the record.
      if (!ReadOffset(off, r.size(), static_cast<unsigned>(bytes.size()), &at)) {
        return Fail(error, std::string("\"") + key + "\" entry \"" + off + "\" does not fit");
      }
      if (!bytes.empty()) std::memcpy(r.data() + at, bytes.data(), bytes.size());  // "" has no data
    }
  }
  *out = std::move(r);
  return true;
}

// A hex text of the whole record or a record object. The size word is
// written by the store.
bool ReadRecord(const Json::Value& v, std::uint32_t defaultSize, std::vector<std::uint8_t>* out,
                std::string* error) {
  // A hex record is taken whole, so its size is its byte count; an object builds a zero record of
  // its "size" or of the default.
  if (v.isString()) {
    if (!ReadHex(v.asString(), out)) return Fail(error, "bad hex record");
    if (out->size() < 4 || out->size() > kMaxParamRecordSize) {
      return Fail(error, "record size out of range");
    }
  } else if (v.isObject()) {
    if (!ReadRecordObject(v, defaultSize, out, error)) return false;
  } else {
    return Fail(error, "a record is a hex text or an object");
  }
  // Bytes 0..3 always become the record's length, overwriting whatever the hex or the fields put
  // there: a 12-byte record starts 0C 00 00 00.
  PutLe(*out, 0, 4, out->size());
  return true;
}

// {"block": record, "items": [record...]} or {"item": record, "itemCount": n}.
bool ReadRecordSet(const Json::Value& v, std::uint32_t itemSize, ParamRecordSet* out,
                   std::string* error) {
  // The set is built locally, so *out keeps its old value when any record fails.
  ParamRecordSet set;
  // A block's default size is 0, so a block given as an object must carry its own "size"; a hex
  // block brings its own length.
  if (v.isMember("block") && !ReadRecord(v["block"], 0, &set.block, error)) return false;
  if (v.isMember("items")) {
    if (!v["items"].isArray()) return Fail(error, "\"items\" must be an array");
    for (const Json::Value& item : v["items"]) {
      std::vector<std::uint8_t> r;
      // Listed items default to the type's itemSize; when that is 0, each object item needs its
      // own "size".
      if (!ReadRecord(item, itemSize, &r, error)) return false;
      set.items.push_back(std::move(r));
    }
  }
  // A single "item" is appended itemCount times after any listed "items". itemCount is read as two
  // bytes, so it runs from 0 to 65535, and 0 adds nothing but still parses the item.
  if (v.isMember("item")) {
    std::uint64_t count = 0;
    if (!v.isMember("itemCount") || !ReadSized(v["itemCount"], 2, &count)) {
      return Fail(error, "\"item\" needs \"itemCount\" (0 to 65535)");
    }
    std::vector<std::uint8_t> r;
    if (!ReadRecord(v["item"], itemSize, &r, error)) return false;
    set.items.insert(set.items.end(), static_cast<std::size_t>(count), r);
  }
  // Every item must match the first item's size; with no items there is nothing to compare.
  for (const auto& item : set.items) {
    if (item.size() != set.items.front().size()) return Fail(error, "items differ in size");
  }
  *out = std::move(set);
  return true;
}

// Block sizes must be equal, which includes both being 0 when neither set has a block. Item sizes
// only need to match when both sets have items, since an empty list has no size.
bool SameShape(const ParamRecordSet& a, const ParamRecordSet& b) {
  const std::size_t ai = a.items.empty() ? 0 : a.items.front().size();
  const std::size_t bi = b.items.empty() ? 0 : b.items.front().size();
  return a.block.size() == b.block.size() && (ai == 0 || bi == 0 || ai == bi);
}

bool ReadType(const Json::Value& v, ParamTypeRecords* out, std::string* error) {
  if (!v.isObject()) return Fail(error, "a parameter type is an object");
  for (const std::string& key : v.getMemberNames()) {
    if (key != "itemSize" && key != "block" && key != "items" && key != "item" &&
        key != "itemCount" && key != "defaults") {
      return Fail(error, "unknown key \"" + key + "\"");
    }
  }
  // "itemSize" is optional; 0 leaves the item size to the records themselves.
  std::uint64_t itemSize = 0;
  if (v.isMember("itemSize") && !ReadSized(v["itemSize"], 4, &itemSize)) {
    return Fail(error, "bad \"itemSize\"");
  }
  ParamTypeRecords t;
  // The current records are read from the type object itself, so "block", "items", "item" and
  // "itemCount" sit beside "itemSize".
  if (!ReadRecordSet(v, static_cast<std::uint32_t>(itemSize), &t.current, error)) return false;
  if (v.isMember("defaults")) {
    const Json::Value& d = v["defaults"];
    if (!d.isObject()) return Fail(error, "\"defaults\" must be an object");
    if (!ReadRecordSet(d, static_cast<std::uint32_t>(itemSize), &t.defaults, error)) return false;
    if (!SameShape(t.current, t.defaults)) return Fail(error, "defaults differ in size");
  } else {
    // Without "defaults", the factory defaults are a copy of the current records.
    t.defaults = t.current;
  }
  // blockSize comes from the current block alone and is 0 when there is none.
  t.blockSize = static_cast<std::uint32_t>(t.current.block.size());
  // The item size comes from the current items, else from the default items, else from the
  // declared itemSize. No current items and 16-byte defaults give 16.
  const auto& anyItems = t.current.items.empty() ? t.defaults.items : t.current.items;
  t.itemSize = anyItems.empty() ? static_cast<std::uint32_t>(itemSize)
                                : static_cast<std::uint32_t>(anyItems.front().size());
  // A declared itemSize must match the records found; an undeclared one accepts any size.
  if (itemSize != 0 && t.itemSize != itemSize) return Fail(error, "items differ from \"itemSize\"");
  *out = std::move(t);
  return true;
}

}  // namespace

// Keys are parameter types in unsigned decimal or hex up to 0x7FFFFFFF, so they fit int32_t. Keys
// naming the same number, such as "16" and "0x10", end as one entry, and the later key replaces
// the earlier one.
bool ParseParamSection(const Json::Value& params, std::map<std::int32_t, ParamTypeRecords>* out,
                       std::string* error) {
  std::map<std::int32_t, ParamTypeRecords> types;
  // JSON accessors can throw when a value has the wrong type; the catch turns that into a failure
  // message.
  try {
    if (!params.isNull()) {
      if (!params.isObject()) return Fail(error, "\"params\" must be an object");
      for (const std::string& key : params.getMemberNames()) {
        std::uint64_t type = 0;
        if (!ParseUnsigned(key, &type) || type > 0x7FFFFFFF) {
          return Fail(error, "\"params\" key \"" + key + "\" is no parameter type");
        }
        ParamTypeRecords t;
        if (!ReadType(params[key], &t, error)) {
          // Prefixes the failing type's key to the message ReadType left.
          if (error) *error = "type " + key + ": " + *error;
          return false;
        }
        types[static_cast<std::int32_t>(type)] = std::move(t);
      }
    }
  } catch (const std::exception& e) {
    return Fail(error, e.what());
  }
  *out = std::move(types);
  return true;
}

}  // namespace daded_standin
