/*
 * Implements the connection's subscriber list, its teardown, the event fan-out and the locked
 * device-information record. Every subscriber operation takes m_subscriberLock, so Notify,
 * NotifyWritten and LinkSubscribers call into subscribers while holding it. The device record has
 * its own m_infoLock, and its class and channel count live in atomics. Stop takes the login handle
 * through an exchange, so concurrent callers of Disconnect, Clear or Stop end the login only once.
 */
#include "base/device_connection.h"

#include <algorithm>
#include <cstring>

#include "base/device_info_json.h"
#include "base/event_path.h"
#include "base/password_crypto.h"
#include "base/protocol.h"

namespace {
// Each id is fetch_add(1)+1 on a counter starting at 0, so ids run 1, 2, 3 and 0 never names a
// connection.
std::atomic<int32_t> g_deviceIdCounter{0};
}  // namespace

// m_encodedPassword reads m_password, which is declared, and so initialised, before it.
CDeviceConnection::CDeviceConnection(std::string address, uint32_t port, std::string user,
                                     std::string password, int32_t lan, int32_t clientType,
                                     int32_t clientIndex)
    : m_password(std::move(password)),
      m_encodedPassword(EncodeStoredPassword(m_password)),
      m_deviceId(g_deviceIdCounter.fetch_add(1) + 1),
      m_address(std::move(address)),
      m_user(std::move(user)),
      m_port(port),
      m_clientType(clientType),
      m_clientIndex(clientIndex),
      m_lan(lan) {}

CDeviceConnection::~CDeviceConnection() { StopTalk(); }

void CDeviceConnection::AddSubscriber(ConnectionSubscriber* subscriber) {
  std::lock_guard<std::mutex> lock(m_subscriberLock);
  // A duplicate add is ignored, so a single removal fully detaches a subscriber.
  if (std::find(m_subscribers.begin(), m_subscribers.end(), subscriber) == m_subscribers.end()) {
    m_subscribers.push_back(subscriber);
  }
}

void CDeviceConnection::RemoveSubscriber(ConnectionSubscriber* subscriber) {
  std::lock_guard<std::mutex> lock(m_subscriberLock);
  if (!subscriber) {
    m_subscribers.clear();
    return;
  }
  auto it = std::find(m_subscribers.begin(), m_subscribers.end(), subscriber);
  if (it != m_subscribers.end()) m_subscribers.erase(it);
}

bool CDeviceConnection::HasSubscriber(ConnectionSubscriber* subscriber) const {
  std::lock_guard<std::mutex> lock(m_subscriberLock);
  return std::find(m_subscribers.begin(), m_subscribers.end(), subscriber) != m_subscribers.end();
}

size_t CDeviceConnection::SubscriberCount() const {
  std::lock_guard<std::mutex> lock(m_subscriberLock);
  return m_subscribers.size();
}

void CDeviceConnection::LinkSubscribers() {
  std::lock_guard<std::mutex> lock(m_subscriberLock);
  for (ConnectionSubscriber* subscriber : m_subscribers) {
    // Runs with m_subscriberLock held. A subscriber calling back into this list from here would
    // block on the non-recursive mutex.
    subscriber->OnConnectionLoggedIn(weak_from_this());
  }
}

void CDeviceConnection::Disconnect(ConnectionSubscriber* subscriber) {
  RemoveSubscriber(subscriber);
  if (SubscriberCount() == 0) Stop();
}

void CDeviceConnection::Stop() {
  StopTalk();
  // The exchange to 0 lets only the first of several Stop calls see the handle; later calls and
  // LoginHandle get 0.
  DaDedHandle handle = m_loginHandle.exchange(0, std::memory_order_acq_rel);
  // Returns only when no callback of this login can run any more.
  if (handle != 0) DaDedConnectionStop(&handle);
}

void CDeviceConnection::Notify(int32_t subType, int32_t mainType, Json::Value data) {
  std::lock_guard<std::mutex> lock(m_subscriberLock);
  for (ConnectionSubscriber* subscriber : m_subscribers) {
    // Built afresh for each subscriber because each event is moved into PostJsonToWeb.
    Json::Value event(Json::objectValue);
    event["MainType"] = static_cast<Json::UInt>(mainType);
    event["SubType"] = static_cast<Json::UInt>(subType);
    // Data is attached only to logged-in connection events and to the four listed report types;
    // every other event carries only MainType and SubType.
    if (mainType == kEventConnection) {
      if (subType == kConnectionLoggedIn) {
        event["Data"]["LoginRsp"] = DeviceInfoToJson(DeviceInfo());
        event["Data"]["EncodePWD"] = m_encodedPassword;
      }
    } else if (mainType == kEventDeviceReport || mainType == kEventParamResult ||
               mainType == kEventUpgrade || mainType == kEventRemoteTest) {
      event["Data"] = data;
    }
    PostJsonToWeb(subscriber, std::move(event));
  }
}

void CDeviceConnection::NotifyWritten(int32_t subType, int32_t mainType, std::string_view data) {
  // Written once before locking and shared by all subscribers; those without an event window are
  // skipped.
  const std::u16string text =
      EventTextWithData(static_cast<uint32_t>(mainType), static_cast<uint32_t>(subType), data);
  std::lock_guard<std::mutex> lock(m_subscriberLock);
  for (ConnectionSubscriber* subscriber : m_subscribers) {
    if (const HWND window = subscriber->EventWindow()) PostWebEventText(window, text);
  }
}

DeviceInfoRecord CDeviceConnection::DeviceInfo() const {
  std::lock_guard<std::mutex> lock(m_infoLock);
  return m_deviceInfo;
}

void CDeviceConnection::SetDeviceInfo(const DeviceInfoRecord& info) {
  {
    std::lock_guard<std::mutex> lock(m_infoLock);
    m_deviceInfo = info;
  }
  // The atomics are stored after the lock is released, so readers of the class and channel count
  // never take m_infoLock.
  m_deviceClass.store(DADED_DEVICE_CLASS(info.highType), std::memory_order_relaxed);
  m_channelCount.store(info.channelNum, std::memory_order_relaxed);
}

void CDeviceConnection::ZeroDeviceInfo() {
  std::lock_guard<std::mutex> lock(m_infoLock);
  std::memset(&m_deviceInfo, 0, sizeof(m_deviceInfo));
}
