// One simulated device, read from a profile (JSON text; keys in
// platform/daded/profiles/README.md).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <json/value.h>

#include "platform/daded/DaDed.h"
#include "platform/daded/camera_profile.h"
#include "platform/daded/recordings.h"
#include "platform/daded/stream_settings.h"
#include "platform/daded/stream_table.h"

namespace daded_standin {

struct DeviceProfile {
  std::string name;
  std::string address;  // IP address, domain name or cloud ID
  std::uint32_t port = 0;
  std::string userName;
  std::string password;
  DaDedDeviceInfoRecord info{};
  DaDedStatusReportRecord status{};
  std::vector<DaDedChannelReportRecord> channels;  // one per ChannelNum
  StreamTable streams;
  RecordingPlan recordings;
  std::string jsonText;  // as given
  Json::Value json;      // whole profile; later work reads its own sections
  // A real camera ("rtsp"): the login's credentials go to it, and its
  // streams come from it; the profile's own userName and password, when
  // given, are not used.
  std::optional<CameraProfile> camera;

  bool HasAnalytics() const { return (info.flags230 & DADED_INFO_230_INTELLIGENT_ANALYSIS) != 0; }
  // Report records as the device sends them after a subscription; empty
  // when the device sends nothing for that report.
  std::vector<std::uint8_t> BuildReport(int report) const;
  // The live stream of a channel, or null when the device has none: the
  // channel must be below ChannelNum for the main, sub and mobile streams;
  // the zero channel needs ZeroChFlag and takes any channel number. A
  // camera's streams are its own (HasCameraStream).
  const StreamSettings* LiveStream(std::uint32_t channel, int streamType) const;
  // A camera has a main and a sub stream (the mobile one is the sub) for
  // each channel below ChannelNum, and no zero channel.
  bool HasCameraStream(std::uint32_t channel, int streamType) const;
};

// fallbackName names a profile without "name" (a file's stem). Null and an
// error text on failure; never throws.
std::shared_ptr<const DeviceProfile> ParseDeviceProfile(const std::string& jsonText,
                                                        const std::string& fallbackName,
                                                        std::string* error);

// The built-in profile (also in platform/daded/profiles/default.json).
const std::string& DefaultProfileJson();

}  // namespace daded_standin
