#include "params/core/page_patterns.h"

#include <algorithm>
#include <vector>

#include "params/core/param_json.h"

namespace {

ParamValues ValuesOf(bool defaults) {
  return defaults ? ParamValues::kFactoryDefaults : ParamValues::kCurrent;
}

}  // namespace

std::string ListGetAll(DaDedHandle login, const ListPageSpec& spec, RecordList& records,
                       bool defaults, const FieldContext& ctx) {
  const bool askDefaults = defaults && spec.defaults == DefaultsRule::kHonour;
  if (!QueryParamRecords(login, spec.type, records, {}, ValuesOf(askDefaults))) return "err";
  Json::Value all;
  if (!RecordsToJsonArray(spec.table, records, ctx, all, spec.channelKey)) return "err";
  return WriteParamJson(all);
}

std::string ListGetChannel(DaDedHandle login, const ListPageSpec& spec, RecordList& records,
                           int channel, Json::Value& scratch, const FieldContext& ctx) {
  if (channel < 0 || !QueryParamChannel(login, spec.type, channel, records)) return "err";
  const auto record = records.At(static_cast<size_t>(channel));
  if (record.empty()) return "err";
  scratch = Json::Value(Json::objectValue);
  if (spec.channelKey == ChannelKey::kWrite) scratch["ch"] = channel;
  if (!FieldsToJson(spec.table, record, scratch, ctx)) return "err";
  return WriteParamJson(scratch);
}

int ListSetAll(DaDedHandle login, const ListPageSpec& spec, RecordList& records,
               std::string_view text, const FieldContext& ctx) {
  if (!ApplySetText(text, spec.table, records, ctx, spec.nullRule)) return 0;
  return SetParamRecords(login, spec.type, {}, &records) ? 1 : 0;
}

int ListSetChannel(DaDedHandle login, const ListPageSpec& spec, RecordList& records, int channel,
                   std::string_view text, const FieldContext& ctx) {
  if (channel < 0) return 0;
  const auto cached = records.At(static_cast<size_t>(channel));
  if (cached.empty()) return 0;
  Json::Value value;
  if (!ParseSetText(text, spec.nullRule, value)) return 0;
  if (value.isObject()) {
    std::vector<uint8_t> edited(cached.begin(), cached.end());
    if (!JsonToFields(spec.table, value, edited, ctx)) return 0;
    std::copy(edited.begin(), edited.end(), cached.begin());
  } else if (!value.isNull()) {
    return 0;  // null (no "Param") sends the record unchanged
  }
  return SetParamChannel(login, spec.type, cached, channel) ? 1 : 0;
}

std::string BlockGet(DaDedHandle login, const BlockPageSpec& spec, std::span<uint8_t> block,
                     bool defaults, const FieldContext& ctx) {
  if (!QueryParamBuffers(login, spec.type, block, spec.sizeWord, {}, 0, ValuesOf(defaults))) {
    return "err";
  }
  Json::Value object(Json::objectValue);
  if (!FieldsToJson(spec.table, block, object, ctx)) return "err";
  return WriteParamJson(object);
}

int BlockSet(DaDedHandle login, const BlockPageSpec& spec, std::span<uint8_t> block,
             std::string_view text, const FieldContext& ctx) {
  Json::Value value;
  if (!ParseSetText(text, spec.nullRule, value)) return 0;
  const bool noElements = value.isObject() ? value.empty() : !value.isArray() || value.empty();
  if (!noElements) {
    if (!value.isObject() || !JsonToFields(spec.table, value, block, ctx)) return 0;
  }
  return SetParamRecords(login, spec.type, block, nullptr) ? 1 : 0;
}
