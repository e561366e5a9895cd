#include "params/alarm/alarm_io.h"

#include "base/device_connection.h"
#include "params/alarm/alarm_outputs.h"

namespace {

using namespace fields;

constexpr int32_t kClass4 = 4;

// Bytes are read as signed integers, words as a real cut to its low 32 bits;
// absent keys write 0. 4 to 7 and 75 to 135 are reserved and sent back as
// they came.
constexpr FieldDesc kFields[] = {
    U32("StructSize", 0).GetOnly(),
    U8("AlarmOut", 9),
    U8("AlarmOutTime", 10),
    U8("BuzzerMooTime", 11),
    U8("Record", 36),
    U8("FullScreen", 19),
    U8("IoAlarmSet", 8),
    U32("RecordChannel", 12).Read(FieldRead::kLow32OfReal),
    U8("RecordDelayTime", 16),
    U8("SendEmail", 18),
    U8("ShowMessage", 17),
    U8("AlarmIO", 37),
    U8("FtpLink", 38),
    U8("PushSwitch", 72),
    U8("c2CloudNotify", 39).KeepAbsent(),  // older pages do not know the key
    U8("sendToFTP", 73),
    // Shown only for more than one output, yet a set writes the outputs the
    // last get counted (a single output's entry from an absent key: 0).
    U8("AlarmOutManager", 20).Array(16).CountFrom(kAlarmOutSlot).GetIf(MoreThanOneAlarmOutput),
    U32("RecordChannel_EX", 40).Array(8).Read(FieldRead::kLow32OfReal),
    U8("FtpVideoLink", 74),
};
constexpr RecordTable kRecord = RecordOf(kFields, AlarmIO::kRecordSize);
constexpr ListPageLayout kLayout{AlarmIO::kPageCode, kRecord, NullTextRule::kExactNullOnly};

}  // namespace

AlarmIO::AlarmIO() : ListPageBase(kLayout) {}

FieldContext AlarmIO::MakeGetContext() const { return AlarmOutputContext(*this); }

int32_t AlarmIO::ParamType() const {
  const CDeviceConnection* connection = Connection();
  return connection != nullptr && connection->DeviceClass() == kClass4
             ? kClass4Type
             : static_cast<int32_t>(kPageCode);
}
