// The common pattern of list pages: every cached record as one JSON object in
// an array, and a set that applies a JSON array onto the cached records, all
// of it or nothing.
#pragma once

#include "base/record_fields.h"
#include "base/record_list.h"
#include "params/core/param_text.h"

#include <json/value.h>

#include <cstddef>
#include <cstdint>
#include <string_view>

// Which texts that parse to JSON null a set refuses. A set without "Param"
// arrives as "null" followed by a line feed.
enum class NullTextRule : uint8_t {
  // Only the bare text "null" is refused; "null\n" has no elements and sends
  // the cached records unchanged (alarm and rule pages).
  kExactNullOnly,
  // Every null text is refused (channel, video, network and system pages).
  kAnyNull,
};

enum class SetAction : uint8_t {
  kReject,         // answer 0, send nothing
  kSendUnchanged,  // no elements: send the cached records as they are
  kApply,          // apply `elements` (an array) to the cached records, then send
};

struct SetPlan {
  SetAction action = SetAction::kReject;
  Json::Value elements;  // the parsed array when kApply
};

// Parses a set text (a parsed value is copied). False for an unparsable text
// and for the null texts that `rule` refuses. Never throws.
bool ParseSetText(const ParamText& text, NullTextRule rule, Json::Value& value);

// Decides a list page's set before anything is edited: refused are a refused
// null text, an unparsable text, no cached records, an array with more
// elements than cached records or an element that is neither object nor null,
// and an object with members. A value without elements (null, number, text,
// boolean, {} or []) sends the cached records unchanged.
SetPlan CheckSetText(const ParamText& text, size_t cachedCount, NullTextRule rule);

// Applies element i to cached record i. All or nothing: the cached records
// change only when every element converted. A value without elements changes
// nothing and succeeds; anything CheckSetText refuses fails.
bool ApplyJsonArray(const RecordTable& table, const Json::Value& elements, RecordList& records,
                    const FieldContext& ctx = {});

// CheckSetText then ApplyJsonArray: true when the cached records are ready to
// be sent (edited or unchanged), false when the set must answer 0 and send
// nothing.
bool ApplySetText(const ParamText& text, const RecordTable& table, RecordList& records,
                  const FieldContext& ctx, NullTextRule rule);

// Whether each answered object carries its record index as "ch".
enum class ChannelKey : uint8_t {
  kWrite,  // "ch" first (the common pattern)
  kNone,   // objects are matched to records by their position only
};

// One object per cached record, "ch" being its index unless `channelKey` says
// otherwise. False when a record could not be converted.
bool RecordsToJsonArray(const RecordTable& table, const RecordList& records,
                        const FieldContext& ctx, Json::Value& array,
                        ChannelKey channelKey = ChannelKey::kWrite);
