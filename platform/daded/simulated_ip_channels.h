// The IP-camera side of a simulated recorder: the cameras on its network
// (what the camera search answers and what re-addressing changes) and the
// rules by which it keeps its IP channel records (parameter type 530).
// Read from the profile's "ipCameras" and "ipChannels" (profiles/README.md).
#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

#include <json/value.h>

#include "platform/daded/param_records.h"

namespace daded_standin {

constexpr std::int32_t kIpChannelParamType = 530;
constexpr std::int32_t kIpReaddressParamType = 848;
constexpr std::uint32_t kCameraSearchType = 310;

constexpr std::size_t kIpChannelRecordSize = 456;
constexpr std::size_t kIpSearchRecordSize = 344;
constexpr std::size_t kIpReaddressRecordSize = 768;

using RecordBytes = std::vector<std::uint8_t>;

class IpNetwork {
 public:
  // "ipCameras" (null: no camera). False and a message on the first error.
  bool ParseCameras(const Json::Value& cameras, std::string* error);
  // "ipChannels" into one record per channel (element i: channel i; the
  // channels past the array are unbound), resolved against the cameras.
  bool ParseChannels(const Json::Value& channels, unsigned channelCount,
                     std::vector<RecordBytes>* records, std::string* error) const;

  // One search record per camera, in the order the profile lists them.
  std::vector<RecordBytes> SearchRecords() const;

  // Re-addressing (type 848): the camera at the record's old address takes the
  // new address, mask, gateway and DNS servers. False, and nothing changes,
  // when no camera has the old address, its MAC address (when given) or its
  // user name and password differ, or the new address is 0.0.0.0 or taken.
  bool Readdress(std::span<const std::uint8_t> record);

  // What the recorder makes of a channel record it holds: an enabled one
  // takes the address octets of its address text and is online (status 1)
  // when a camera answers there on its port with its user name and password,
  // taking the camera's name when it has none; any other is offline (0).
  void Resolve(RecordBytes& channel) const;

  // Records sent for type 530: each replaces the record its channel word
  // names. False (nothing changes) when a word names no held record.
  static bool PlaceChannelRecords(const std::vector<RecordBytes>& sent,
                                  std::vector<RecordBytes>* held);

 private:
  struct Camera {
    RecordBytes search;  // its search record
    std::string name;
  };

  const Camera* FindAt(const std::uint8_t* address, std::uint32_t port) const;

  std::vector<Camera> cameras_;
};

struct DeviceProfile;

// Reads "ipCameras" into the network and, unless "params" holds records of
// type 530, "ipChannels" into those records (current values and defaults).
bool ReadIpSections(const DeviceProfile& profile, IpNetwork* network,
                    std::map<std::int32_t, ParamTypeRecords>* types, std::string* error);

}  // namespace daded_standin
