#include "params/channel/video_output.h"

namespace {

using namespace fields;

// Numbers are read as unsigned; missing array entries write 0. 86 and 87 are
// reserved and go back as received.
constexpr FieldDesc kFields[] = {
    U32("UseMask", 4).Array(4).GetOnly(),
    U32("ResolutionMask", 20).Array(4).GetOnly(),
    U32("SplitModeMask", 36).Array(4).GetOnly(),
    U32("OutputDevFlag", 52).GetOnly(),
    U32("AutoSEQTime", 56).Array(4).Read(FieldRead::kAsUInt),
    U8("SeqSplitMode", 72).Array(4).Read(FieldRead::kAsUInt),
    U8("resolution", 76).Array(4).Read(FieldRead::kAsUInt),
    U8("transparency", 80).Array(4).Read(FieldRead::kAsUInt),
    U8("HDMIOverscan", 84).Read(FieldRead::kAsUInt),
    U8("HideNCD", 85).Read(FieldRead::kAsUInt).KeepAbsent(),
};
constexpr RecordTable kBlock = StructOf(kFields, VideoOutput::kBlockSize);

}  // namespace

VideoOutput::VideoOutput() : DeviceBlockPage(kPageCode, kBlock) {}
