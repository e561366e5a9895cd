// A control attached to a device connection, as the connection sees it:
// where the connection's events go, and who is told when the login
// succeeded. The control implements it.
#pragma once

#include <memory>

#include "base/event_path.h"

class CDeviceConnection;

class ConnectionSubscriber : public virtual EventTarget {
 public:
  // Status 101 on a DaDed thread, under the connection's subscriber lock; a
  // subscriber leaves its connections before it goes away.
  virtual void OnConnectionLoggedIn(const std::weak_ptr<CDeviceConnection>& connection) = 0;

 protected:
  ~ConnectionSubscriber() = default;
};
