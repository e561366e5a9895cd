// One login to one device through DaDed: what the login was made with, the
// DaDed handles, the device information and the controls attached to it.
#pragma once

#include <json/value.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "base/connection_subscriber.h"
#include "platform/daded/DaDed.h"

using DeviceInfoRecord = DaDedDeviceInfoRecord;

// DaDed's connection-status callback (base/connection_login.cpp); user is the
// connection.
void OnConnectStatus(int code, void* user);

class CDeviceConnection : public std::enable_shared_from_this<CDeviceConnection> {
 public:
  // Takes the next device id (1, 2, 3, ... never reused) and computes the
  // encoded password. Login requests on the UI thread are the only callers.
  CDeviceConnection(std::string address, uint32_t port, std::string user, std::string password,
                    int32_t lan, int32_t clientType, int32_t clientIndex);
  // Whoever drops the last owner has stopped it first; a talk still running
  // is stopped all the same, as its callbacks point at this object.
  ~CDeviceConnection();
  CDeviceConnection(const CDeviceConnection&) = delete;
  CDeviceConnection& operator=(const CDeviceConnection&) = delete;

  void AddSubscriber(ConnectionSubscriber* subscriber);
  // Null removes every subscriber.
  void RemoveSubscriber(ConnectionSubscriber* subscriber);
  bool HasSubscriber(ConnectionSubscriber* subscriber) const;
  size_t SubscriberCount() const;
  // Tells each subscriber that the login succeeded.
  void LinkSubscribers();
  // Detaches the subscriber; the last one to leave stops talk and the login.
  void Disconnect(ConnectionSubscriber* subscriber);
  // Stops talk and the DaDed login (any thread that owns the teardown).
  void Stop();
  // The event fan-out to every attached control; any thread.
  void Notify(int32_t subType, int32_t mainType, Json::Value data);
  // The same with "Data" already written compactly (see EventTextWithData).
  void NotifyWritten(int32_t subType, int32_t mainType, std::string_view data);
  // Two-way talk (base/talk.cpp). Start: 0 started or already running,
  // -1 failed (nothing left behind). Stop: always 0; returns once neither
  // library can call back into this connection for the talk.
  int32_t StartTalk();
  int32_t StopTalk();
  bool TalkActive() const { return m_talkActive.load(std::memory_order_acquire); }
  // Read by the talk callbacks on the libraries' threads.
  DaDedHandle TalkHandle() const { return m_talkHandle.load(std::memory_order_acquire); }
  uint32_t TalkPlayInstance() const { return m_talkPlayInstance.load(std::memory_order_acquire); }
  // Start the DaDed login (MainType 3 and 112); the handle is kept untested.
  void Connect();
  void StartSavePasswordLogin();
  // After status 101: device information, class, channel count and the
  // report subscriptions.
  void QueryDeviceInfo();

  int32_t DeviceId() const { return m_deviceId; }
  std::string GetAddress() const { return m_address; }
  const std::string& User() const { return m_user; }
  const std::string& Password() const { return m_password; }
  // The stored form of the password; empty when there is no module key.
  const std::string& EncodedPassword() const { return m_encodedPassword; }
  uint32_t Port() const { return m_port; }
  int32_t Lan() const { return m_lan; }
  int32_t ClientType() const { return m_clientType; }
  int32_t ClientIndex() const { return m_clientIndex; }
  int32_t ChannelCount() const { return m_channelCount.load(std::memory_order_relaxed); }
  int32_t DeviceClass() const { return m_deviceClass.load(std::memory_order_relaxed); }
  DaDedHandle LoginHandle() const { return m_loginHandle.load(std::memory_order_acquire); }
  void SetLoginHandle(DaDedHandle handle) {
    m_loginHandle.store(handle, std::memory_order_release);
  }

  // The device information is written by the status callback and read by
  // request handlers on the UI thread: copies in and out under a lock.
  DeviceInfoRecord DeviceInfo() const;
  void SetDeviceInfo(const DeviceInfoRecord& info);  // also sets class and channel count
  void ZeroDeviceInfo();                             // keeps class and channel count

 private:
  std::string m_password;
  std::string m_encodedPassword;
  int32_t m_deviceId;
  std::string m_address;
  std::string m_user;
  uint32_t m_port;
  int32_t m_clientType;
  int32_t m_clientIndex;
  std::atomic<int32_t> m_channelCount{0};
  std::atomic<int32_t> m_deviceClass{0};
  mutable std::mutex m_infoLock;
  DeviceInfoRecord m_deviceInfo{};
  int32_t m_lan;
  std::atomic<bool> m_talkActive{false};
  std::atomic<DaDedHandle> m_loginHandle{0};
  std::atomic<DaDedHandle> m_talkHandle{0};
  std::atomic<uint32_t> m_talkPlayInstance{0};
  // Serialises talk start and stop; the talk callbacks never take it.
  std::mutex m_talkLock;
  mutable std::mutex m_subscriberLock;
  std::vector<ConnectionSubscriber*> m_subscribers;
};
