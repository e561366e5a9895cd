#include "params/channel/zero_channel.h"

namespace {

using namespace fields;

// Numbers are read as unsigned; 75 to 79 and 336 on are reserved and go back
// as received.
constexpr FieldDesc kFields[] = {
    Text("ChnName", 4, 64),
    U8("Position", 68).Read(FieldRead::kAsUInt),
    U8("fps", 69).Read(FieldRead::kAsUInt),
    U8("resolution", 70).Read(FieldRead::kAsUInt),
    U8("zeroChnSwitch", 71).Read(FieldRead::kAsUInt),
    U8("bitrate", 72).Read(FieldRead::kAsUInt),
    U8("SplitMode", 73).Read(FieldRead::kAsUInt),
    U8("DwellTime", 74).Read(FieldRead::kAsUInt),
    U8("ChnList", 80).Array(256).Read(FieldRead::kAsUInt),
};
constexpr RecordTable kBlock = StructOf(kFields, ZeroChannel::kBlockSize);

}  // namespace

ZeroChannel::ZeroChannel() : DeviceBlockPage(kPageCode, kBlock) {}
