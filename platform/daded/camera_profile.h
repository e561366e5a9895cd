// Where a real camera's streams are: the "rtsp" value of a device profile
// (platform/daded/profiles/README.md), read and checked.
#pragma once

#include <string>

#include <json/value.h>

namespace daded_standin {

struct CameraProfile {
  std::string mainTemplate;  // rtsp://..., with {address} and {channel}
  std::string subTemplate;   // empty: the main stream serves both
  bool tcp = true;

  // The address of a channel's stream (channel counted from 0 here, from 1
  // in the address); streamType 0 main, any other the sub stream.
  std::string Url(const std::string& address, unsigned channel, int streamType) const;
};

// Reads a profile's "rtsp" value. False and the reason for anything but an
// object of "main" (required), "sub" and "transport" ("tcp" or "udp"), or a
// template that is no rtsp:// address of a host, holds user information or
// another placeholder than {address} and {channel}.
bool ReadCameraProfile(const Json::Value& value, CameraProfile* out, std::string* error);

// False, with the reason, for a profile address that cannot stand for the
// host of an address (only letters, digits, '.', '-', '_' and ':').
bool CameraHostAllowed(const std::string& address, std::string* error);

}  // namespace daded_standin
