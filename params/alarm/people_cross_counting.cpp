/*
 * Binds parameter type 707 to the people counting rule record, the detection record plus
 * RuleTypeAdd at byte 28.
 */
#include "params/alarm/people_cross_counting.h"

#include "params/alarm/rule_records.h"

namespace {

constexpr ListPageLayout kLayout{PeopleCrossCounting::kPageCode, kPeopleCountingRuleRecord,
                                 NullTextRule::kExactNullOnly};

}  // namespace

PeopleCrossCounting::PeopleCrossCounting() : ListPageBase(kLayout) {}
