// The field layout of the 132-byte stream encoding record shared by the main,
// sub, mobile and alarm stream pages, as constexpr builders: each page keeps
// its own table in its file, made from these parts.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "base/record_fields.h"

namespace encode_fields {

constexpr uint32_t kEncodeRecordSize = 132;
constexpr size_t kCommonCount = 21;

// The keys every encoding page answers, at `base` (the record's place inside
// a larger record). The capability entries, "Num", "HaveAudio" and the flag
// byte are reported but never written.
constexpr std::array<FieldDesc, kCommonCount> CommonEncodeFields(uint32_t base) {
  using namespace fields;
  return {
      U8("BitRateMode", base + 8),
      U8("Bitrate", base + 9),
      U16("CustomBitrate", base + 10),
      U8("BitrateType", base + 12),
      U8("VideoQuality", base + 13),
      U8("AudioSwitch", base + 14),
      U8("Num", base + 15).GetOnly(),
      U8("IFrameInterval", base + 16),
      U8("Fps", base + 17),
      U8("ResolutionsetIndex", base + 18),
      U8("HaveAudio", base + 19).GetOnly(),
      U8("VideoEncType", base + 118),
      U8("ProfileLevel", base + 119),
      U8("UsedEncType", base + 120),
      Bits("UseJPEG", base + 123, 1, 0x01).GetOnly(),
      Bits("HideEncType", base + 123, 1, 0x02).GetOnly(),
      // Eight 12-byte capability entries from offset 20.
      U8("FrameRateMin", base + 20).Array(8, 12).Items().GetOnly(),
      U8("FrameRateMax", base + 21).Array(8, 12).Items().GetOnly(),
      U16("ResolutionWidth", base + 24).Array(8, 12).Items().GetOnly(),
      U16("ResolutionHight", base + 26).Array(8, 12).Items().GetOnly(),
      U32("BitrateRange", base + 28).Array(8, 12).Items().GetOnly(),
  };
}

// The main stream's own keys (also the alarm stream page's, for both records):
// "AudioEncType" is written though never reported.
constexpr std::array<FieldDesc, 3> MainStreamExtras() {
  using namespace fields;
  return {U8("AudioEncType", 117).SetOnly(), U8("AMRSwitch", 121),
          U8("SoleResolutionMode", 122).GetOnly()};
}

constexpr std::array<FieldDesc, kCommonCount + 3> MainStreamFields() {
  return JoinFields(CommonEncodeFields(0), MainStreamExtras());
}

}  // namespace encode_fields
