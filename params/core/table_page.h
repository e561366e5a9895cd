// A page that is only a record: one row of the page table (page_table.h)
// gives its shape, its record's field table, its rules and any hooks, and
// TablePage does the rest. A page with behaviour of its own is a class of
// its own; one whose only extra is an operation may derive from TablePage.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/record_fields.h"
#include "base/record_list.h"
#include "base/with_member.h"
#include "params/core/page_patterns.h"
#include "params/core/param_base.h"

enum class PageShape : uint8_t {
  // Per-channel item records (the common pattern): the array of every cached
  // record, and a set that applies an array onto them and sends them all.
  kList,
  // Per-channel status records, read only and always current: a record
  // whose channel word is 0 answers its index alone ("ch"), any other its
  // index twice ("ch", "ChnNo") and its fields.
  kStatusList,
  // One device-wide block, answered as one object; a set applies one object
  // onto the block of the last successful get and sends it.
  kBlock,
  // No get: a set builds the record from zeros and the keys it is given.
  kSetOnly,
};

// How a block page queries its block.
enum class BlockQuery : uint8_t {
  kBuffers,     // the Ex form into the page's buffer, its size word written
  kCallback,    // the callback form over all channels, its size word written
  kMaskBuffer,  // the callback form with the block's own buffer in the mask member
};

// Hooks a row may add: the run-time inputs of a get's conversion (a set
// converts with those of the last get), and the parameter type of a page
// that keeps its records under a type that depends on the device.
using PageContextHook = FieldContext (*)(const CParamBase& page);
using PageTypeHook = int32_t (*)(const CParamBase& page);

struct PageRow {
  PageShape shape = PageShape::kList;
  const RecordTable* table = nullptr;  // one item record, or the block
  int32_t type = 0;                    // the DaDed parameter type; 0: the page code
  NullTextRule nullRule = NullTextRule::kAnyNull;
  ChannelKey channelKey = ChannelKey::kWrite;
  DefaultsRule defaults = DefaultsRule::kHonour;
  BlockQuery query = BlockQuery::kBuffers;
  bool channelGet = false;  // offers the one-channel get of a list
  bool readOnly = false;    // a list without a set (the base answer)
  PageContextHook context = nullptr;
  PageTypeHook typeOf = nullptr;

  constexpr PageRow Type(int32_t paramType) const {
    return WithMember(*this, &PageRow::type, paramType);
  }
  constexpr PageRow TypeBy(PageTypeHook hook) const {
    return WithMember(*this, &PageRow::typeOf, hook);
  }
  constexpr PageRow Context(PageContextHook hook) const {
    return WithMember(*this, &PageRow::context, hook);
  }
  // Objects carry no "ch": they are matched to records by position.
  constexpr PageRow NoChannelKey() const {
    return WithMember(*this, &PageRow::channelKey, ChannelKey::kNone);
  }
  // A defaults get (operation 1200) reads the current values.
  constexpr PageRow IgnoreDefaults() const {
    return WithMember(*this, &PageRow::defaults, DefaultsRule::kIgnore);
  }
  constexpr PageRow ChannelGet() const { return WithMember(*this, &PageRow::channelGet, true); }
  constexpr PageRow ReadOnly() const { return WithMember(*this, &PageRow::readOnly, true); }
  constexpr PageRow Query(BlockQuery form) const {
    return WithMember(*this, &PageRow::query, form);
  }
};

// The shapes, for the rows of the page table.
namespace page_row {

constexpr PageRow List(const RecordTable& table, NullTextRule nullRule) {
  PageRow r;
  r.table = &table;
  r.nullRule = nullRule;
  return r;
}
constexpr PageRow StatusList(const RecordTable& table) {
  PageRow r;
  r.shape = PageShape::kStatusList;
  r.table = &table;
  return r;
}
constexpr PageRow Block(const RecordTable& table) {
  PageRow r;
  r.shape = PageShape::kBlock;
  r.table = &table;
  return r;
}
constexpr PageRow SetOnly(const RecordTable& table) {
  PageRow r;
  r.shape = PageShape::kSetOnly;
  r.table = &table;
  return r;
}

}  // namespace page_row

class TablePage : public CParamBase {
 public:
  std::string GetAll(bool defaults) override;
  std::string GetChannel(int channel) override;
  int SetAll(const ParamText& text) override;

 protected:
  // `row.table` must outlive the page (a constant of a records file).
  TablePage(uint32_t pageCode, const PageRow& row);

 private:
  int32_t ParamType() const;
  FieldContext GetContext() const;
  ListPageLayout ListLayout() const;

  std::string GetStatusList();
  std::string GetBlock(bool defaults);
  int SetBlock(const ParamText& text);
  int SetFromZero(const ParamText& text);

  const uint32_t m_pageCode;
  const PageRow m_row;
  RecordList m_records;          // list shapes
  FieldContext m_setContext;     // that of the last successful get of a list
  std::vector<uint8_t> m_block;  // block shape
  // Only the block of a successful get goes back: after a failed query it
  // holds no device values and would overwrite the device's settings.
  bool m_haveBlock = false;
};
