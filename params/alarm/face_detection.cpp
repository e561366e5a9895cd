/*
 * Binds parameter type 706 to the shared detection rule record, with its lines under RuleRect.
 */
#include "params/alarm/face_detection.h"

#include "params/alarm/rule_records.h"

namespace {

constexpr ListPageLayout kLayout{FaceDetection::kPageCode, kDetectionRuleRecord,
                                 NullTextRule::kExactNullOnly};

}  // namespace

FaceDetection::FaceDetection() : ListPageBase(kLayout) {}
