#include "params/channel/capture_set.h"

namespace {

using namespace fields;

// Three 12-byte resolution entries each, read only; 4 to 7, 13, 16 to 19 and
// 92 on are reserved and go back as received.
constexpr uint32_t kResolutionStride = 12;
constexpr FieldDesc kFields[] = {
    U8("ChnEnable", 8),
    U8("ManualEnable", 9),
    U8("StreamType", 10),
    U8("NormalCapInterv", 11),
    U8("AlarmCapInterv", 12),
    U8("AlarmCapEncIndex", 14).KeepAbsent(),
    U8("AlarmCapQuality", 15).KeepAbsent(),
    U16("MainResolutionWidth", 20).Array(3, kResolutionStride).GetOnly(),
    U16("MainResolutionHeight", 22).Array(3, kResolutionStride).GetOnly(),
    U16("SubResolutionWidth", 56).Array(3, kResolutionStride).GetOnly(),
    U16("SubResolutionHeight", 58).Array(3, kResolutionStride).GetOnly(),
};
constexpr RecordTable kRecord = RecordOf(kFields, CaptureSet::kRecordSize);
constexpr ListPageLayout kLayout{CaptureSet::kPageCode, kRecord, NullTextRule::kAnyNull};

}  // namespace

CaptureSet::CaptureSet() : ListPageBase(kLayout) {}
