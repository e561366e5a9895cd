// The page table's rows made into the pages' constructors.
#include "params/core/page_table.h"

#include "params/alarm/alarm_outputs.h"
#include "params/alarm/alarm_records.h"
#include "params/alarm/rule_records.h"
#include "params/channel/channel_records.h"
#include "params/channel/rec_plan_record.h"
#include "params/system/system_records.h"

namespace {

using namespace page_row;

// The rows of KY_TABLE_PAGES use these short names; they resolve because the table expands in this
// file, where this namespace and page_row are in scope.
constexpr NullTextRule kExactNull = NullTextRule::kExactNullOnly;
constexpr NullTextRule kAnyNull = NullTextRule::kAnyNull;
constexpr BlockQuery kInMask = BlockQuery::kMaskBuffer;
constexpr BlockQuery kCallback = BlockQuery::kCallback;

}  // namespace

// Each row becomes the constructor of the class page_table.h declares for it, handing its row to
// TablePage together with kPageCode, which holds the row's code.
#define KY_DEFINE_TABLE_PAGE(Name, code, row) \
  Name::Name() : TablePage(kPageCode, row) {}
KY_TABLE_PAGES(KY_DEFINE_TABLE_PAGE)
#undef KY_DEFINE_TABLE_PAGE
