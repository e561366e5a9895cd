#include "params/alarm/people_cross_counting.h"

#include "params/alarm/rule_records.h"

namespace {

using namespace rule_fields;

// 4 to 7 and 419 on are reserved and sent back as they came.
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
    Byte("RuleScene", 25),
    Byte("Sensitive", 26),
    Byte("RuleType", 27),
    Byte("RuleTypeAdd", 28),
    Byte("DrawLineEnable", 29),
    Byte("sendToFTP", 30),
    Byte("FtpLink", 31),
    Lines("RuleLine", 32, LineOutput::kZeroEntryIfX1Negative),
    Words("RecordChannel_EX", 288, 8),
    MatrixBytes("AlarmOutManagerEx", 320),
    Byte("IVALines", 416),
    Byte("PushSwitch", 417),
    Byte("FtpVideoLink", 418),
};
constexpr RecordTable kRecord = RecordOf(kFields, PeopleCrossCounting::kRecordSize);
constexpr ListPageLayout kLayout{PeopleCrossCounting::kPageCode, kRecord,
                                 NullTextRule::kExactNullOnly};

}  // namespace

PeopleCrossCounting::PeopleCrossCounting() : ListPageBase(kLayout) {}
