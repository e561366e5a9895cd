/*
 * Reads a profile's "streams" JSON into a StreamTable: first the device-wide row of each kind,
 * then per-channel rows that start as copies of the device's main, sub and mobile rows and may
 * override them. Each failure message carries its path, such as "channels[2]: main: unknown key:
 * depth".
 */
#include "platform/daded/stream_table.h"

#include <algorithm>

#include "platform/daded/refusal.h"

namespace daded_standin {
namespace {

// Indexed by Kind, so a key's position is the row it fills.
constexpr const char* kKindKeys[StreamTable::kKindCount] = {"main", "sub", "mobile", "zero"};

bool ReadBounded(const Json::Value& v, const char* key, std::uint32_t low, std::uint32_t high,
                 std::uint32_t* out, std::string* error) {
  // Compared as 64-bit integers, so a negative or too-large value is refused instead of wrapping
  // in the cast below.
  if (!v.isIntegral() || v.asInt64() < low || v.asInt64() > high) {
    return Fail(error, std::string("\"") + key + "\" must be an integer from " +
                           std::to_string(low) + " to " + std::to_string(high));
  }
  *out = static_cast<std::uint32_t>(v.asInt64());
  return true;
}

// A stream object; absent keys keep what *s holds.
bool ReadSettings(const Json::Value& v, StreamSettings* s, std::string* error) {
  if (!v.isObject()) return Fail(error, "a stream is a JSON object");
  for (const std::string& key : v.getMemberNames()) {
    std::uint32_t* field = nullptr;
    // Width and height share these bounds; the other two keys replace them.
    std::uint32_t low = kMinSide;
    std::uint32_t high = kMaxSide;
    if (key == "fps") {
      field = &s->fps;
      low = kMinFps;
      high = kMaxFps;
    } else if (key == "bitRate") {
      field = &s->bitRate;
      low = kMinBitRate;
      high = kMaxBitRate;
    } else if (key == "width") {
      field = &s->width;
    } else if (key == "height") {
      field = &s->height;
    } else {
      return Fail(error, "unknown key: " + key);
    }
    if (!ReadBounded(v[key], key.c_str(), low, high, field, error)) return false;
  }
  return true;
}

bool ReadKinds(const Json::Value& v, int kindCount, StreamSettings* row, std::string* error,
               const char* extraKey) {
  for (const std::string& key : v.getMemberNames()) {
    int kind = -1;
    // The loop keeps the index of the matching name; kindCount limits which names count, so
    // per-channel objects, read with kZero, refuse "zero".
    for (int k = 0; k < kindCount; ++k) kind = key == kKindKeys[k] ? k : kind;
    if (kind < 0) {
      // At device level "channels" belongs to Read, not to the kinds.
      if (extraKey != nullptr && key == extraKey) continue;
      return Fail(error, "unknown key: " + key);
    }
    std::string inner;
    if (!ReadSettings(v[key], &row[kind], &inner)) return Fail(error, key + ": " + inner);
  }
  return true;
}

}  // namespace

StreamTable::StreamTable() {
  device_[kMain] = StreamSettings{25, 4000000, 1920, 1080};
  device_[kSub] = StreamSettings{15, 512000, 704, 576};
  device_[kMobile] = StreamSettings{10, 256000, 352, 288};
  device_[kZero] = StreamSettings{25, 2000000, 1920, 1080};
}

bool StreamTable::Read(const Json::Value& streams, unsigned channelCount, std::string* error) {
  if (!streams.isNull()) {
    if (!streams.isObject()) return Fail(error, "\"streams\" must be an object");
    // Device rows come first so the per-channel copies below inherit them.
    if (!ReadKinds(streams, kKindCount, device_.data(), error, "channels")) return false;
  }
  std::array<StreamSettings, kZero> perChannel;
  std::copy_n(device_.begin(), perChannel.size(), perChannel.begin());
  channels_.assign(channelCount, perChannel);
  // No "streams" or no "channels": every channel keeps the device rows.
  const Json::Value& list = streams.isObject() ? streams["channels"] : Json::Value::nullSingleton();
  if (list.isNull()) return true;
  // A list shorter than channelCount leaves the later channels on the device rows.
  if (!list.isArray() || list.size() > channelCount) {
    return Fail(error, "\"channels\" must be an array of at most ChannelNum entries");
  }
  for (unsigned c = 0; c < list.size(); ++c) {
    std::string inner;
    if (!list[c].isObject()) {
      inner = "must be an object";
    } else if (ReadKinds(list[c], kZero, channels_[c].data(), &inner, nullptr)) {
      continue;
    }
    return Fail(error, "channels[" + std::to_string(c) + "]: " + inner);
  }
  return true;
}

const StreamSettings& StreamTable::Get(Kind kind, unsigned channel) const {
  // The zero channel has only a device row; a channel past the count also falls back to the device
  // row of its kind.
  if (kind == kZero || channel >= channels_.size()) return device_[kind];
  return channels_[channel][kind];
}

}  // namespace daded_standin
