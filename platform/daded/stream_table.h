// The live streams of one simulated device: settings per stream type,
// overridable per channel ("streams" in a profile).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <json/value.h>

#include "platform/daded/stream_settings.h"

namespace daded_standin {

class StreamTable {
 public:
  // Rows: main, sub, mobile (per channel) and the zero channel.
  enum Kind { kMain, kSub, kMobile, kZero, kKindCount };

  StreamTable();  // built-in settings only

  // Fills the table from a profile's "streams" value (null: built-in
  // settings). False and a message on unknown keys or values out of range.
  bool Read(const Json::Value& streams, unsigned channelCount, std::string* error);
  // channel must be below the channel count for the per-channel kinds.
  const StreamSettings& Get(Kind kind, unsigned channel) const;

 private:
  std::array<StreamSettings, kKindCount> device_;
  std::vector<std::array<StreamSettings, kZero>> channels_;
};

}  // namespace daded_standin
