/*
 * Guards a map from device id to owning pointer with one mutex. A release detaches a subscriber
 * and stops any connection left with none. It then moves the last shared pointer out of the map,
 * so the connection is destroyed after the lock is released.
 */
#include "base/device_connection_table.h"

#include <vector>

DeviceConnectionTable& GetDeviceConnectionTable() {
  // Never destroyed: callback threads may still look it up while the
  // process exits. Module exit empties it instead.
  static auto* table = new DeviceConnectionTable();
  return *table;
}

void DestroyDeviceConnectionTable() { GetDeviceConnectionTable().Clear(); }

void DeviceConnectionTable::Add(std::shared_ptr<CDeviceConnection> connection) {
  if (!connection) return;
  std::lock_guard<std::mutex> lock(m_lock);
  // A second connection with the same id would replace the first; the id counter hands out each id
  // once.
  m_connections[connection->DeviceId()] = std::move(connection);
}

std::shared_ptr<CDeviceConnection> DeviceConnectionTable::FindById(int32_t id) const {
  // Id 0 is never given to a connection, so this returns before locking.
  if (id == 0) return nullptr;
  std::lock_guard<std::mutex> lock(m_lock);
  auto it = m_connections.find(id);
  return it == m_connections.end() ? nullptr : it->second;
}

void DeviceConnectionTable::Release(ConnectionSubscriber* subscriber, int32_t id) {
  if (id == 0 || !subscriber) return;
  std::shared_ptr<CDeviceConnection> dropped;
  {
    std::lock_guard<std::mutex> lock(m_lock);
    auto it = m_connections.find(id);
    if (it == m_connections.end()) return;
    it->second->Disconnect(subscriber);
    // Other subscribers remain, so the connection stays in the table and keeps its login.
    if (it->second->SubscriberCount() != 0) return;
    dropped = std::move(it->second);
    m_connections.erase(it);
  }
  // The last owner may be this one: the connection is freed outside the lock.
}

std::vector<int32_t> DeviceConnectionTable::ReleaseEverywhere(ConnectionSubscriber* subscriber) {
  std::vector<int32_t> ended;
  if (!subscriber) return ended;
  std::vector<std::shared_ptr<CDeviceConnection>> dropped;
  {
    std::lock_guard<std::mutex> lock(m_lock);
    for (auto it = m_connections.begin(); it != m_connections.end();) {
      // Only the connections this subscriber is attached to are touched.
      if (!it->second->HasSubscriber(subscriber)) {
        ++it;
        continue;
      }
      it->second->Disconnect(subscriber);
      if (it->second->SubscriberCount() == 0) {
        ended.push_back(it->first);
        // The dropped pointers outlive the lock and are released when the function returns.
        dropped.push_back(std::move(it->second));
        it = m_connections.erase(it);
      } else {
        ++it;
      }
    }
  }
  return ended;
}

void DeviceConnectionTable::Clear() {
  std::map<int32_t, std::shared_ptr<CDeviceConnection>> dropped;
  {
    std::lock_guard<std::mutex> lock(m_lock);
    for (auto& [id, connection] : m_connections) {
      // Subscribers are cleared before Stop, so a status reported while stopping reaches no
      // control.
      connection->RemoveSubscriber(nullptr);
      connection->Stop();
    }
    // Swapped out so that the connections are destroyed when dropped goes out of scope, after
    // unlocking.
    dropped.swap(m_connections);
  }
}

size_t DeviceConnectionTable::Count() const {
  std::lock_guard<std::mutex> lock(m_lock);
  return m_connections.size();
}
