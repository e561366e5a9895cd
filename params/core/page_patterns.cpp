/*
 * Runs the get and set operations of list and block pages against a DaDed login. A get queries the
 * device into the cached records or block and renders them as JSON text. A set edits that cache
 * from the text and sends it back, answering 1 or 0. One-channel and block sets first try the
 * direct text reader, then fall back to a parsed value.
 */
#include "params/core/page_patterns.h"

#include <algorithm>
#include <vector>

#include "base/record_reader.h"
#include "base/record_text.h"
#include "params/core/param_json.h"

namespace {

ParamValues ValuesOf(bool defaults) {
  return defaults ? ParamValues::kFactoryDefaults : ParamValues::kCurrent;
}

}  // namespace

std::string ListGetAll(DaDedHandle login, const ListPageLayout& layout, RecordList& records,
                       bool defaults, const FieldContext& ctx) {
  // Factory defaults are asked for only when the caller wants them and the layout honours them.
  // Otherwise a defaults request still reads the current values.
  const bool askDefaults = defaults && layout.defaults == DefaultsRule::kHonour;
  if (!QueryParamRecords(login, layout.type, records, {}, ValuesOf(askDefaults))) return "err";
  std::string answer;
  if (!RecordsToJsonText(layout.table, records, ctx, layout.channelKey == ChannelKey::kWrite,
                         answer)) {
    return "err";
  }
  return answer;
}

std::string ListGetChannel(DaDedHandle login, const ListPageLayout& layout, RecordList& records,
                           int channel, const FieldContext& ctx) {
  // Negative channels fail before any query is made.
  if (channel < 0 || !QueryParamChannel(login, layout.type, channel, records)) return "err";
  const auto record = records.At(static_cast<size_t>(channel));
  // An empty record means the cache holds nothing for this channel. For example, channel 8 is
  // empty when the last get cached only 8 records.
  if (record.empty()) return "err";
  // "ch" is passed as an extra member only under ChannelKey::kWrite; kNone passes an empty span.
  const ExtraMember ch{"ch", channel};
  std::string answer;
  if (!FieldsToJsonText(layout.table, record, ctx, answer,
                        layout.channelKey == ChannelKey::kWrite
                            ? std::span<const ExtraMember>(&ch, 1)
                            : std::span<const ExtraMember>())) {
    return "err";
  }
  answer += '\n';
  return answer;
}

std::string ListGetChannel(DaDedHandle login, const ListPageLayout& layout, RecordList& records,
                           int channel, Json::Value& scratch, const FieldContext& ctx) {
  if (channel < 0 || !QueryParamChannel(login, layout.type, channel, records)) return "err";
  const auto record = records.At(static_cast<size_t>(channel));
  if (record.empty()) return "err";
  // The caller's scratch tree is rebuilt from an empty object on each call, so no member survives
  // from a previous channel.
  scratch = Json::Value(Json::objectValue);
  if (layout.channelKey == ChannelKey::kWrite) scratch["ch"] = channel;
  if (!FieldsToJson(layout.table, record, scratch, ctx)) return "err";
  return WriteParamJson(scratch);
}

int ListSetAll(DaDedHandle login, const ListPageLayout& layout, RecordList& records,
               const ParamText& text, const FieldContext& ctx) {
  // A refused text answers 0 without contacting the device. An unchanged or edited cache is sent
  // whole.
  if (!ApplySetText(text, layout.table, records, ctx, layout.nullRule)) return 0;
  return SetParamRecords(login, layout.type, {}, &records) ? 1 : 0;
}

int ListSetChannel(DaDedHandle login, const ListPageLayout& layout, RecordList& records,
                   int channel, const ParamText& text, const FieldContext& ctx) {
  if (channel < 0) return 0;
  const auto cached = records.At(static_cast<size_t>(channel));
  if (cached.empty()) return 0;
  // The direct reader is tried only for raw text and writes straight into the cached record. A
  // pre-parsed value skips it.
  if (text.Value() == nullptr && ApplyObjectTextDirect(text.Text(), layout.table, cached, ctx))
    return SetParamChannel(login, layout.type, cached, channel) ? 1 : 0;
  Json::Value value;
  if (!ParseSetText(text, layout.nullRule, value)) return 0;
  if (value.isObject()) {
    // Editing a copy means a field that fails to convert leaves the cached record as it was.
    std::vector<uint8_t> edited(cached.begin(), cached.end());
    if (!JsonToFields(layout.table, value, edited, ctx)) return 0;
    std::copy(edited.begin(), edited.end(), cached.begin());
  } else if (!value.isNull()) {
    return 0;  // null (no "Param") sends the record unchanged
  }
  return SetParamChannel(login, layout.type, cached, channel) ? 1 : 0;
}

std::string BlockGet(DaDedHandle login, const BlockPageLayout& layout, std::span<uint8_t> block,
                     bool defaults, const FieldContext& ctx) {
  // Unlike ListGetAll, this passes the caller's defaults request on with no layout rule.
  if (!QueryParamBuffers(login, layout.type, block, layout.sizeWord, {}, 0, ValuesOf(defaults))) {
    return "err";
  }
  std::string answer;
  if (!FieldsToJsonText(layout.table, block, ctx, answer)) return "err";
  answer += '\n';
  return answer;
}

int BlockSet(DaDedHandle login, const BlockPageLayout& layout, std::span<uint8_t> block,
             const ParamText& text, const FieldContext& ctx) {
  if (text.Value() == nullptr && ApplyObjectTextDirect(text.Text(), layout.table, block, ctx))
    return SetParamRecords(login, layout.type, block, nullptr) ? 1 : 0;
  Json::Value value;
  if (!ParseSetText(text, layout.nullRule, value)) return 0;
  // Null, scalars, [] and {} have no elements and send the block unchanged. A non-empty array is
  // refused, because only an object is converted.
  const bool noElements = value.isObject() ? value.empty() : !value.isArray() || value.empty();
  if (!noElements) {
    if (!value.isObject() || !JsonToFields(layout.table, value, block, ctx)) return 0;
  }
  return SetParamRecords(login, layout.type, block, nullptr) ? 1 : 0;
}
