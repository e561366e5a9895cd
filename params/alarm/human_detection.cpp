/*
 * Binds parameter type 705 to the shared detection rule record, whose lines sit under RuleRect.
 */
#include "params/alarm/human_detection.h"

#include "params/alarm/rule_records.h"

namespace {

constexpr ListPageLayout kLayout{HumanDetection::kPageCode, kDetectionRuleRecord,
                                 NullTextRule::kExactNullOnly};

}  // namespace

HumanDetection::HumanDetection() : ListPageBase(kLayout) {}
