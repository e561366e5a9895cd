// The common get and set of parameter pages, on top of the record toolkit
// and the DaDed calls. A page that is only a record is a row of the page
// table (page_table.h), whose TablePage runs these for it; a page of its own
// shape calls them directly:
//
//   constexpr ListPageLayout kLayout{516, kMotion, NullTextRule::kExactNullOnly};
//   std::string AlarmMotion::GetAll(bool defaults) {
//     return ListGetAll(LoginHandle(), kLayout, m_records, defaults, Context());
//   }
//
// Gets answer "err" or compact JSON with a line feed; sets answer 1 or 0. A
// set checks everything before it edits the cache or calls DaDed: a refused
// set leaves both untouched.
#pragma once

#include <json/value.h>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "base/record_fields.h"
#include "base/record_list.h"
#include "params/core/list_page.h"
#include "params/core/param_calls.h"

// What a get of the factory defaults (operation 1200) does.
enum class DefaultsRule : uint8_t {
  kHonour,  // queries the device's defaults
  kIgnore,  // queries the current values, as for 1000
};

struct ListPageLayout {
  int32_t type;              // DaDed parameter type
  const RecordTable& table;  // one item record
  NullTextRule nullRule = NullTextRule::kExactNullOnly;
  ChannelKey channelKey = ChannelKey::kWrite;
  DefaultsRule defaults = DefaultsRule::kHonour;
};

// Queries every channel (or the defaults, as the layout's rule allows) into
// `records` and answers one object per record ("ch" first as the layout says);
// "[]" without records.
std::string ListGetAll(DaDedHandle login, const ListPageLayout& layout, RecordList& records,
                       bool defaults, const FieldContext& ctx = {});

// Queries channel c into its cached record and answers that record as one
// object, written straight from the record. "err" when the query fails or
// channel c has no cached record (a GetAll comes first).
std::string ListGetChannel(DaDedHandle login, const ListPageLayout& layout, RecordList& records,
                           int channel, const FieldContext& ctx = {});
// The same through a tree, the object kept in `scratch` for a caller that
// goes on with it.
std::string ListGetChannel(DaDedHandle login, const ListPageLayout& layout, RecordList& records,
                           int channel, Json::Value& scratch, const FieldContext& ctx = {});

// Applies the array onto the cached records (all or nothing) and sends every
// cached record. 0 without sending for a refused text (see CheckSetText).
int ListSetAll(DaDedHandle login, const ListPageLayout& layout, RecordList& records,
               const ParamText& text, const FieldContext& ctx = {});

// Applies one object onto cached record c (null: unchanged), writes its size
// and channel word and sends it alone. The cache keeps the edit even when the
// device refuses.
int ListSetChannel(DaDedHandle login, const ListPageLayout& layout, RecordList& records,
                   int channel, const ParamText& text, const FieldContext& ctx = {});

// A page whose record is one block in the page object, read with the Ex form.
struct BlockPageLayout {
  int32_t type;
  const RecordTable& table;  // the block
  BlockSizeWord sizeWord = BlockSizeWord::kZero;
  NullTextRule nullRule = NullTextRule::kAnyNull;
};

// Answers the block as one object.
std::string BlockGet(DaDedHandle login, const BlockPageLayout& layout, std::span<uint8_t> block,
                     bool defaults, const FieldContext& ctx = {});
// Applies one object onto the block (all or nothing) and sends it; a text
// without elements sends the block unchanged.
int BlockSet(DaDedHandle login, const BlockPageLayout& layout, std::span<uint8_t> block,
             const ParamText& text, const FieldContext& ctx = {});
