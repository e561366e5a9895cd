/*
 * Binds parameter type 568 to the 432-byte object left and lost rule record from rule_records.
 */
#include "params/alarm/goods_lost_legacy.h"

#include "params/alarm/rule_records.h"

namespace {

constexpr ListPageLayout kLayout{GoodsLostLegacy::kPageCode, kGoodsLostRuleRecord,
                                 NullTextRule::kExactNullOnly};

}  // namespace

GoodsLostLegacy::GoodsLostLegacy() : ListPageBase(kLayout) {}
