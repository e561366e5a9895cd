/*
 * Binds parameter type 566 to the perimeter rule record it shares with the zone intrusion page.
 */
#include "params/alarm/perimeter_line.h"

#include "params/alarm/rule_records.h"

namespace {

constexpr ListPageLayout kLayout{PerimeterLine::kPageCode, kPerimeterRuleRecord,
                                 NullTextRule::kExactNullOnly};

}  // namespace

PerimeterLine::PerimeterLine() : ListPageBase(kLayout) {}
