#include "params/alarm/lens_shade.h"

namespace {

using namespace fields;

// 18 to 23 and 56 to 71 are reserved and sent back as they came.
constexpr FieldDesc kFields[] = {
    U8("ODSwitch", 8),
    U8("Sensitivity", 9),
    U8("EmailLink", 10),
    U8("FtpLink", 11),
    U8("Alarmout", 12),
    U8("LatchTime", 13),
    U8("sendToFTP", 14),
    U8("RecordDelayTime", 15),
    U8("ShowMessage", 16),
    U8("FullScreen", 17),
    // 256 channel bits; missing words write 0.
    U32("RecordChannel", 24).Array(8).Read(FieldRead::kLow32OfReal),
};
constexpr RecordTable kRecord = RecordOf(kFields, LensShade::kRecordSize);
// Elements are matched to channels by position only; a defaults request
// answers the current values.
constexpr ListPageLayout kLayout{.type = LensShade::kPageCode,
                                 .table = kRecord,
                                 .nullRule = NullTextRule::kExactNullOnly,
                                 .channelKey = ChannelKey::kNone,
                                 .defaults = DefaultsRule::kIgnore};

}  // namespace

LensShade::LensShade() : ListPageBase(kLayout) {}
