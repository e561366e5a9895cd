/*
 * Parses a set text and decides whether a list set is refused, sent unchanged or applied. An
 * applied set edits a copy of the cached records and moves it in only on full success.
 * ApplySetText tries the direct text reader first and falls back to the parsed tree.
 * RecordsToJsonArray does the reverse, for a get.
 */
#include "params/core/list_page.h"

#include "base/record_reader.h"
#include "platform/sys/diag_log.h"

#include <string>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <json/reader.h>

bool ParseSetText(const ParamText& param, NullTextRule rule, Json::Value& value) {
  // When the ParamText already carries a parsed value, it is copied rather than reparsed.
  if (const Json::Value* parsed = param.Value()) {
    // A queued request's value: its text always ends in a line feed, so
    // only the rule's null refusal applies.
    if (parsed->isNull() && rule == NullTextRule::kAnyNull) return false;
    value = *parsed;
    return true;
  }
  const std::string& text = param.Text();
  // The bare text "null" is refused under both rules. "null\n" reaches the parser and is refused
  // below only under kAnyNull.
  if (text == "null") return false;
  Json::Value parsed;
  try {
    Json::Reader reader;
    // The last argument, false, tells the reader not to collect comments.
    if (!reader.parse(text.data(), text.data() + text.size(), parsed, false)) return false;
  } catch (...) {
    kyplat::LogCaught("list-page");
    return false;  // the reader throws on nesting past its limit
  }
  if (parsed.isNull() && rule == NullTextRule::kAnyNull) return false;
  value.swap(parsed);
  return true;
}
#pragma GCC diagnostic pop

namespace {

bool HasNoElements(const Json::Value& value) {
  // Scalars and null count as having no elements, the same as [] and {}.
  return (value.isArray() || value.isObject()) ? value.empty() : true;
}

// Checks that need only the value: element count and element types.
bool ElementsFit(const Json::Value& value, size_t cachedCount) {
  if (HasNoElements(value)) return true;
  // An object with members fails here because it is not an array. An array of 5 elements against 4
  // cached records fails on size.
  if (!value.isArray() || value.size() > cachedCount) return false;
  for (const Json::Value& element : value) {
    if (!element.isNull() && !element.isObject()) return false;
  }
  return true;
}

}  // namespace

// What a set of this value does.
SetAction DecideSet(const Json::Value& value, size_t cachedCount) {
  // With no cached records every set is refused, even one without elements.
  if (cachedCount == 0 || !ElementsFit(value, cachedCount)) return SetAction::kReject;
  return HasNoElements(value) ? SetAction::kSendUnchanged : SetAction::kApply;
}

SetPlan CheckSetText(const ParamText& text, size_t cachedCount, NullTextRule rule) {
  SetPlan plan;
  Json::Value value;
  if (!ParseSetText(text, rule, value)) return plan;
  plan.action = DecideSet(value, cachedCount);
  // Only kApply hands over the parsed array; for the other actions `elements` stays null.
  if (plan.action == SetAction::kApply) plan.elements.swap(value);
  return plan;
}

bool ApplyJsonArray(const RecordTable& table, const Json::Value& elements, RecordList& records,
                    const FieldContext& ctx) {
  if (!ElementsFit(elements, records.Count())) return false;
  if (HasNoElements(elements)) return true;
  // A table longer than a record would convert past its end, so the set fails before copying.
  if (records.RecordSize() < table.size) return false;
  try {
    // Editing a copy keeps the cache intact when element i fails after earlier elements already
    // converted.
    RecordList edited = records;
    for (Json::ArrayIndex i = 0; i < elements.size(); ++i) {
      // Element i always edits record i, so a 2-element array against 4 records leaves records 2
      // and 3 as cached.
      if (!JsonToFieldsInPlace(table, elements[i], edited.At(i), ctx)) return false;
    }
    records = std::move(edited);
    return true;
  } catch (...) {
    kyplat::LogCaught("list-page");
    return false;
  }
}

bool ApplySetText(const ParamText& text, const RecordTable& table, RecordList& records,
                  const FieldContext& ctx, NullTextRule rule) {
  Json::Value parsed;
  const Json::Value* value = text.Value();
  if (value != nullptr) {
    if (value->isNull() && rule == NullTextRule::kAnyNull) return false;
  } else {
    // Most texts are read straight into the records; the tree judges the rest.
    if (ApplyArrayTextDirect(text.Text(), table, records, ctx)) return true;
    // Reached when the direct reader declined. The parsed tree then decides between refusal, an
    // unchanged send and apply.
    if (!ParseSetText(text, rule, parsed)) return false;
    value = &parsed;
  }
  switch (DecideSet(*value, records.Count())) {
    case SetAction::kReject:
      return false;
    case SetAction::kSendUnchanged:
      return true;
    case SetAction::kApply:
      return ApplyJsonArray(table, *value, records, ctx);
  }
  return false;
}

bool RecordsToJsonArray(const RecordTable& table, const RecordList& records,
                        const FieldContext& ctx, Json::Value& array, ChannelKey channelKey) {
  Json::Value out(Json::arrayValue);
  try {
    for (size_t i = 0; i < records.Count(); ++i) {
      Json::Value object(Json::objectValue);
      // "ch" is the record's position in the list, not a value read from the record.
      if (channelKey == ChannelKey::kWrite) object["ch"] = static_cast<Json::Int>(i);
      if (!FieldsToJson(table, records.At(i), object, ctx)) return false;
      out.append(std::move(object));
    }
  } catch (...) {
    kyplat::LogCaught("list-page");
    return false;
  }
  // The caller's array is replaced only after every record converted.
  array.swap(out);
  return true;
}
