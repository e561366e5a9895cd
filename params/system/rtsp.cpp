/*
 * Describes the 84-byte RTSP record of parameter type 548 as a field table and gives it, with the
 * page code, to BlockPageBase.
 */
#include "params/system/rtsp.h"

namespace {

using namespace fields;

// 83 is reserved and goes back as it came.
constexpr FieldDesc kFields[] = {
    U32("RtspPort", 4),           U32("enAuthMode", 8),         U32("RtspEnable", 12),
    Text("RtspUserName", 16, 32), Text("RtspPassword", 48, 32), U8("Checkflag", 80),
    U8("anonymousLogin", 81),     U8("IpEyeEnable", 82),
};
constexpr RecordTable kRecord = RecordOf(kFields, RTSP::kRecordSize);

}  // namespace

RTSP::RTSP() : BlockPageBase(kPageCode, kRecord) {}
