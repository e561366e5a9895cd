/*
 * Serves the image settings page in two ways. The table-page base, given kRow, handles the
 * all-channel list with the full field table. GetChannel reads one channel's record into
 * m_channelRecord, answers a smaller field set plus the player volume as "sound", and marks the
 * record as present. SetChannel then applies one adjustment to a copy of that record, chosen by
 * the text's "key" through kKeyRules, together with both sunrise and sunset times. It then commits
 * the copy, sets the player volume when the rule asks, and sends the record for the given channel.
 */
#include "params/channel/video_set.h"

#include <cstring>

#include "base/json_read.h"
#include "base/le_bytes.h"
#include "params/core/channel_mask.h"
#include "params/core/param_calls.h"
#include "params/core/param_json.h"
#include "platform/vavedi/VaVedi.h"

namespace {

using namespace fields;

// Seconds are reported but never written.
constexpr FieldDesc kVideoSetTimeFields[] = {U8("Hour", 0), U8("Minute", 1),
                                             U8("Second", 2).GetOnly()};
constexpr RecordTable kVideoSetTime = StructOf(kVideoSetTimeFields, 3);

// 12 and 15 are only touched by the one-channel set; 22 to 87, 91 and 95 are
// reserved.
constexpr FieldDesc kVideoSetFields[] = {
    U8("Chroma", 8),
    U8("Brightness", 9),
    U8("contrast", 10),
    U8("saturation", 11),
    U8("Sharpness", 13),
    Bits("DisplayRule", 14, 1, 0x3C).GetOnly(),
    Bits("ShowDefault", 14, 1, 0x40).GetOnly(),
    U8("Gamma", 16),
    U8("Chroma2", 17),
    U8("Brightness2", 18),
    U8("contrast2", 19),
    U8("saturation2", 20),
    U8("Sharpness2", 21),
    Object("SunRiseTime", 88, kVideoSetTime),
    Object("SunSetTime", 92, kVideoSetTime),
};
constexpr RecordTable kVideoSetRecord = RecordOf(kVideoSetFields, VideoSet::kRecordSize);
// Objects carry no "ch"; a defaults request answers the current values.
constexpr PageRow kRow =
    page_row::List(kVideoSetRecord, NullTextRule::kAnyNull).NoChannelKey().IgnoreDefaults();

// The one-channel answer ("sound" is added from the player).
constexpr FieldDesc kVideoSetChannelFields[] = {
    U8("Chroma", 8),
    U8("Brightness", 9),
    U8("contrast", 10),
    U8("saturation", 11),
    Bits("DisplayRule", 14, 1, 0x3C),
    Bits("ShowDefault", 14, 1, 0x40),
    U8("Sharpness", 13),
    Bits("ColorMode", 14, 1, 0x03),
    U8("Gamma", 16),
};
constexpr RecordTable kChannelRecord = StructOf(kVideoSetChannelFields, VideoSet::kRecordSize);

// Every one-channel set writes the hours and minutes of both times.
constexpr FieldDesc kTimesFields[] = {Object("SunRiseTime", 88, kVideoSetTime),
                                      Object("SunSetTime", 92, kVideoSetTime)};
// With "Second" get-only, a set through this table writes only bytes 88, 89, 92 and 93.
constexpr RecordTable kTimes = StructOf(kTimesFields, VideoSet::kRecordSize);

constexpr uint32_t kSizeOffset = 0;
constexpr uint32_t kRestoreOffset = 12;
constexpr uint32_t kLoadBalancingOffset = 15;
constexpr uint8_t kLoadBalancingMask = 0x03;

// kByte writes one record byte, kVolume the player volume instead of the record, kRestore a 1 into
// byte 12, and kLoadBalancing the low two bits of byte 15.
enum class KeyEffect : uint8_t { kByte, kVolume, kRestore, kLoadBalancing };

struct KeyRule {
  int key;
  const char* name;
  KeyEffect effect;
  uint32_t offset;
};

// Keys 4 and 5 both read "Chroma": key 4 stores it at byte 8, key 5 uses it as the player volume.
// Key 10 reads "ColorBright2" into byte 18. Key 6 reads no value. A key without a rule still sends
// the record with the times applied.
constexpr KeyRule kKeyRules[] = {
    {1, "Brightness", KeyEffect::kByte, 9},
    {2, "contrast", KeyEffect::kByte, 10},
    {3, "saturation", KeyEffect::kByte, 11},
    {4, "Chroma", KeyEffect::kByte, 8},
    {5, "Chroma", KeyEffect::kVolume, 0},
    {6, nullptr, KeyEffect::kRestore, kRestoreOffset},
    {7, "Sharpness", KeyEffect::kByte, 13},
    {8, "LoadBalancing", KeyEffect::kLoadBalancing, kLoadBalancingOffset},
    {9, "Gamma", KeyEffect::kByte, 16},
    {10, "ColorBright2", KeyEffect::kByte, 18},
    {11, "contrast2", KeyEffect::kByte, 19},
    {12, "saturation2", KeyEffect::kByte, 20},
    {13, "Chroma2", KeyEffect::kByte, 17},
    {14, "Sharpness2", KeyEffect::kByte, 21},
};

void OnImageChannelRecord(const void* record, void* user) {
  auto* target = static_cast<std::array<uint8_t, VideoSet::kRecordSize>*>(user);
  // Copies a whole record; when several arrive, the last one wins.
  if (target != nullptr && record != nullptr) std::memcpy(target->data(), record, target->size());
}

}  // namespace

VideoSet::VideoSet() : TablePage(kPageCode, kRow) {}

std::string VideoSet::GetChannel(int channel) {
  if (channel < 0) return "err";
  m_channelRecord.fill(0);
  // The size word is preset, so a record that is never delivered still carries its own length.
  StoreLe32(m_channelRecord.data() + kSizeOffset, kRecordSize);
  const ChannelMask mask = MakeChannelMask(channel);
  QueryParamRequest request{};
  request.type = static_cast<int32_t>(kPageCode);
  request.channelMask = &mask;
  request.itemSize = static_cast<int32_t>(kRecordSize);
  request.itemCallback = OnImageChannelRecord;
  request.user = &m_channelRecord;
  // A zero result means the query failed; the record then stays zeroed and unmarked.
  if (DaDedQueryParam(LoginHandle(), &request) == 0) return "err";
  m_haveChannelRecord = true;
  m_scratch = Json::Value(Json::objectValue);
  if (!FieldsToJson(kChannelRecord, m_channelRecord, m_scratch)) return "err";
  // The volume comes from the player, not from the record.
  m_scratch["sound"] = VaVediGetPlayVolume();
  return WriteParamJson(m_scratch);
}

int VideoSet::SetChannel(int channel, const ParamText& text) {
  if (!m_haveChannelRecord || channel < 0) return 0;
  Json::Value value;
  if (!ParseSetText(text, NullTextRule::kAnyNull, value) || !value.isObject()) return 0;
  uint32_t key = 0;
  // Read as a signed number into a 32-bit word and compared as int32_t against the rule keys.
  if (!ReadFieldNumber(JsonMember(value, "key"), FieldRead::kAsInt, key)) return 0;

  // Everything is read into a copy first: a refused text changes nothing.
  std::array<uint8_t, kRecordSize> edited = m_channelRecord;
  StoreLe32(edited.data() + kSizeOffset, kRecordSize);
  // Cleared on every set, so a restore (key 6) reaches the device once: the next set, with key 1
  // for example, sends 0 there.
  edited[kRestoreOffset] = 0;
  bool setVolume = false;
  int volume = 0;
  for (const KeyRule& rule : kKeyRules) {
    if (rule.key != static_cast<int32_t>(key)) continue;
    uint32_t v = 0;
    // A missing or non-numeric value for the rule's key refuses the whole text before anything is
    // committed.
    if (rule.name != nullptr &&
        !ReadFieldNumber(JsonMember(value, rule.name), FieldRead::kAsInt, v)) {
      return 0;
    }
    switch (rule.effect) {
      case KeyEffect::kByte:
        edited[rule.offset] = static_cast<uint8_t>(v);
        break;
      case KeyEffect::kVolume:
        setVolume = true;
        volume = static_cast<int32_t>(v);
        break;
      case KeyEffect::kRestore:
        edited[rule.offset] = 1;
        break;
      case KeyEffect::kLoadBalancing:
        // Keeps the upper six bits: byte 0xA5 with value 2 becomes (0xA5 & 0xFC) | 2 = 0xA6.
        edited[rule.offset] = static_cast<uint8_t>((edited[rule.offset] & ~kLoadBalancingMask) |
                                                   (v & kLoadBalancingMask));
        break;
    }
  }
  // A time that fails conversion refuses the set, leaving the cached record as it was.
  if (!JsonToFields(kTimes, value, edited)) return 0;

  m_channelRecord = edited;
  // The player volume changes before the record is sent, whatever the send's outcome.
  if (setVolume) VaVediSetPlayVolume(volume);
  return SetParamChannel(LoginHandle(), static_cast<int32_t>(kPageCode), m_channelRecord, channel)
             ? 1
             : 0;
}
