#include "params/system/normal_clo_sto.h"

namespace {

using namespace fields;

// The size word goes back as the get left it; the third key and secret slots
// are reserved.
constexpr FieldDesc kFields[] = {
    Text("key_0", 4, 64),
    Text("key_1", 68, 64),
    Text("secret_0", 196, 64),
    Text("secret_1", 260, 64),
    U8("Enable", 388).Read(FieldRead::kAsUInt),
    U8("CloudType", 389).Read(FieldRead::kAsUInt),
    U8("TimeTrigger", 390).Read(FieldRead::kAsUInt),
    U8("MotionEnable", 391).Read(FieldRead::kAsUInt),
    Text("DriveName", 392, 32),
    U32("Channel", 424).Read(FieldRead::kLow32OfReal),
    Text("FTPPATH", 428, 36),
    U32("Channel_EX", 464).Array(8).Read(FieldRead::kLow32OfReal),
};
constexpr RecordTable kRecord = StructOf(kFields, NormalCloSto::kRecordSize);

}  // namespace

// The device keeps no factory values of this type: 1200 reads the current ones.
NormalCloSto::NormalCloSto() : BlockPageBase(kPageCode, kRecord, DefaultsRule::kIgnore) {}
