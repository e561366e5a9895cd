#include "params/alarm/face_detection.h"

#include "params/alarm/rule_records.h"

namespace {

constexpr ListPageSpec kSpec{FaceDetection::kPageCode, kDetectionRuleRecord,
                             NullTextRule::kExactNullOnly};

}  // namespace

FaceDetection::FaceDetection() : ListPageBase(kSpec) {}
