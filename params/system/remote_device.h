// What a remote test or a remote upgrade needs of the device connection it
// runs on. The control fills it in from the connection; nothing here keeps
// the connection alive.
#pragma once

#include <json/value.h>

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/daded/DaDed.h"

struct RemoteDevice {
  // Expires when the connection is released; empty: no connection.
  std::weak_ptr<const void> owner;
  DaDedHandle loginHandle = 0;
  // The device information's "UpgradeType" byte.
  uint8_t upgradeType = 0;
  // Sends {"MainType","SubType","Data"} to the controls attached to the
  // connection; callable from any thread, does nothing once it is released.
  std::function<void(int32_t subType, int32_t mainType, const Json::Value& data)> notify;

  bool Alive() const { return !owner.expired(); }
};
