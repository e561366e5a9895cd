// The process-wide table of device connections, keyed by device id.
//
// The table owns the connections through shared pointers. Everyone else that
// keeps a connection beyond one request (the parameter manager, the PTZ
// queue, the remote test and upgrade) holds a weak pointer: once a logout or
// a control's release has stopped and dropped a connection, they can no
// longer reach it, and a request that was using it finishes on a stopped but
// still valid object.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "base/device_connection.h"

class DeviceConnectionTable {
 public:
  void Add(std::shared_ptr<CDeviceConnection> connection);
  // Null for id 0 (without locking) and for ids not in the table.
  std::shared_ptr<CDeviceConnection> FindById(int32_t id) const;
  // Detaches the subscriber from that connection; a connection left without
  // subscribers is stopped and dropped. Ids not in the table do nothing.
  void Release(ConnectionSubscriber* subscriber, int32_t id);
  // The same for every connection the subscriber is attached to: a control
  // that goes away leaves no connection pointing at it. The ids of the
  // connections it dropped.
  std::vector<int32_t> ReleaseEverywhere(ConnectionSubscriber* subscriber);
  // Stops and drops every connection.
  void Clear();
  size_t Count() const;

 private:
  mutable std::mutex m_lock;
  std::map<int32_t, std::shared_ptr<CDeviceConnection>> m_connections;
};

// The single table, created on first use (thread-safe).
DeviceConnectionTable& GetDeviceConnectionTable();
// Module exit: stops what is left.
void DestroyDeviceConnectionTable();
