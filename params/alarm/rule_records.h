// What the analytics rule pages share: the conversion kinds of their fields,
// the line entry that places a rule in the 704 x 576 picture, and the record
// layouts that twin pages use. Coordinates pass between record and JSON
// unscaled and unchecked; the overlay editors work in the same space.
#pragma once

#include <json/value.h>

#include <cstdint>
#include <span>

#include "params/core/record_fields.h"

// One line (or pair of points) of a rule.
struct RuleLineEntry {
  int16_t x1;
  int16_t y1;
  int16_t x2;
  int16_t y2;
};
static_assert(sizeof(RuleLineEntry) == 8);

constexpr uint32_t kRuleLineCount = 32;
constexpr uint32_t kRuleLinesBytes = kRuleLineCount * sizeof(RuleLineEntry);

// The 424-byte records of the human and face detection pages (705, 706) and
// of the line crossing and zone pages (566, 703).
extern const RecordTable kDetectionRuleRecord;
extern const RecordTable kPerimeterRuleRecord;
constexpr uint32_t kRuleRecordSize = 424;

// The line array hooks (see rule_fields::Lines). The gets differ in how an
// entry that the device left unset (negative coordinates) is answered.
void RuleLinesToJsonZeroEntry(const FieldDesc& desc, std::span<const uint8_t> bytes,
                              Json::Value& object, const FieldContext& ctx);
void RuleLinesToJsonZeroEach(const FieldDesc& desc, std::span<const uint8_t> bytes,
                             Json::Value& object, const FieldContext& ctx);
bool RuleLinesFromJson(const FieldDesc& desc, const Json::Value& object, std::span<uint8_t> bytes,
                       const FieldContext& ctx);

// Internal to each file that uses it (see motion_area.h).
namespace rule_fields {
namespace {

// byte: read as a signed integer, the low 8 bits stored; absent writes 0.
constexpr FieldDesc Byte(const char* key, uint32_t offset) { return fields::U8(key, offset); }

// signed byte: answered -128 to 127, stored like a byte.
constexpr FieldDesc SignedByte(const char* key, uint32_t offset) { return fields::I8(key, offset); }

// word: a real cut toward zero, the low 32 bits stored (-1 sets every bit).
constexpr FieldDesc Word(const char* key, uint32_t offset) {
  return fields::U32(key, offset).Read(FieldRead::kLow32OfReal);
}

// n bytes of which a set writes the entries it is given; the others stay.
constexpr FieldDesc Bytes(const char* key, uint32_t offset, uint32_t n) {
  return Byte(key, offset).Array(n).KeepAbsent();
}

// n words of which a set writes the entries it is given; the others stay.
constexpr FieldDesc Words(const char* key, uint32_t offset, uint32_t n) {
  return Word(key, offset).Array(n).KeepAbsent();
}

// 3 groups of 32 bytes, read as unsigned numbers (a negative one refuses the
// set); a missing group or entry writes 0.
constexpr FieldDesc MatrixBytes(const char* key, uint32_t offset) {
  return fields::U8(key, offset).Array(32).Rows(3).Read(FieldRead::kAsUInt);
}

enum class LineOutput : uint8_t {
  kZeroEntryIfX1Negative,  // x1 < 0 marks an unset entry: answered as four zeros
  kZeroEachNegative,       // each negative value answered as 0 by itself
};

constexpr CustomField kLinesZeroEntry{&RuleLinesToJsonZeroEntry, &RuleLinesFromJson};
constexpr CustomField kLinesZeroEach{&RuleLinesToJsonZeroEach, &RuleLinesFromJson};

// The 32 line entries as objects {"x1","y1","x2","y2"} (coordinates read as
// signed integers). A set writes the entries it is given, at most 32; the
// others keep their values, and a missing coordinate of a given entry writes 0.
constexpr FieldDesc Lines(const char* key, uint32_t offset, LineOutput output) {
  return fields::Custom(
      key, offset, kRuleLinesBytes,
      output == LineOutput::kZeroEntryIfX1Negative ? kLinesZeroEntry : kLinesZeroEach);
}

}  // namespace
}  // namespace rule_fields
