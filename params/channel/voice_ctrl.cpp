#include "params/channel/voice_ctrl.h"

namespace {

using namespace fields;

// 8, 9 and 12 on are reserved and go back as received.
constexpr FieldDesc kFields[] = {
    U8("VoiceCtrl", 4),    U8("MicInVolume", 5),      U8("LineOutVolume", 6),
    U8("AdecEncoding", 7), U8("AudioSampleRate", 10), U8("AudioSampleEnable", 11).GetOnly(),
};
constexpr RecordTable kBlock = StructOf(kFields, VoiceCtrl::kBlockSize);

}  // namespace

VoiceCtrl::VoiceCtrl() : DeviceBlockPage(kPageCode, kBlock) {}
