// The record schedule record (parameter type 520, one per channel) that the
// record schedule pages share; each page shows a different part of it.
#pragma once

#include <cstdint>

namespace rec_plan {

constexpr int32_t kParamType = 520;
constexpr uint32_t kRecordSize = 2268;
// Slot byte table: bit 0 normal, 1 motion, 2 alarm, 3 intelligent (some
// devices), 7 PIR.
constexpr uint32_t kSlotBytesAt = 348;
// Slot word table: bit 0 intelligent, bit 6 sound.
constexpr uint32_t kSlotWordsAt = 732;

}  // namespace rec_plan
