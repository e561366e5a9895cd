#include "params/alarm/goods_lost_legacy.h"

#include "params/alarm/rule_records.h"

namespace {

using namespace rule_fields;

// 4 to 7, 30 and 430 to 431 are reserved and sent back as they came.
constexpr FieldDesc kFields[] = {
    Byte("ChnSwitch", 8),
    Byte("BuzzerMooTime", 9),
    Byte("AlarmOutTime", 10),
    Byte("RecordDelayTime", 11),
    Bytes("AlarmOutManager", 12, 4),
    Word("RecordChannel", 16),
    Byte("Record", 20),
    Byte("ShowMessage", 21),
    Byte("SendEmail", 22),
    Byte("FullScreen", 23),
    Byte("RuleSwitch", 24),
    Byte("RuleType", 25),
    Byte("RuleScene", 26),
    Byte("Sensitive", 27),
    Byte("NewRuleType", 28),
    SignedByte("AIChannel", 29),
    Byte("DrawLineEnable", 31),
    Bytes("RuleRectEnable", 32, 8),
    // A set stores negative coordinates; only the answer shows them as 0.
    Lines("RuleRect", 40, LineOutput::kZeroEachNegative),
    Words("RecordChannel_EX", 296, 8),
    MatrixBytes("AlarmOutManagerEx", 328),
    Byte("FtpLink", 424),
    Byte("sendToFTP", 425),
    Byte("IVALines", 426),
    Byte("PushSwitch", 427),
    Byte("DetonateTime", 428),
    Byte("FtpVideoLink", 429),
};
constexpr RecordTable kRecord = RecordOf(kFields, GoodsLostLegacy::kRecordSize);
constexpr ListPageLayout kLayout{GoodsLostLegacy::kPageCode, kRecord, NullTextRule::kExactNullOnly};

}  // namespace

GoodsLostLegacy::GoodsLostLegacy() : ListPageBase(kLayout) {}
