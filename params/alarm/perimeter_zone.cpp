/*
 * Binds parameter type 703 to the perimeter rule record, the same one the line crossing page uses.
 */
#include "params/alarm/perimeter_zone.h"

#include "params/alarm/rule_records.h"

namespace {

constexpr ListPageLayout kLayout{PerimeterZone::kPageCode, kPerimeterRuleRecord,
                                 NullTextRule::kExactNullOnly};

}  // namespace

PerimeterZone::PerimeterZone() : ListPageBase(kLayout) {}
