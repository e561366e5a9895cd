// The per-control parameter manager. Until the parameter service is built it
// holds no worker and queues nothing.
#pragma once

#include <json/value.h>

#include <memory>
#include <mutex>
#include <string>

class CKyVideoCtrl;
class CDeviceConnection;

class ParamManager {
 public:
  explicit ParamManager(CKyVideoCtrl* control) : m_control(control) {}
  void Stop() {}

  // Written by the login path on a DaDed thread; a released connection is
  // unreachable through it.
  void SetCurrentConnection(std::weak_ptr<CDeviceConnection> connection) {
    std::lock_guard<std::mutex> lock(m_connectionLock);
    m_current = std::move(connection);
  }
  std::shared_ptr<CDeviceConnection> CurrentConnection() const {
    std::lock_guard<std::mutex> lock(m_connectionLock);
    return m_current.lock();
  }

 private:
  CKyVideoCtrl* m_control;
  mutable std::mutex m_connectionLock;
  std::weak_ptr<CDeviceConnection> m_current;
};

// MainType 33: "0" queued, "-1" refused. Refuses everything until the
// worker exists, so no request is reported as queued and then lost.
int PostParamRequest(const Json::Value& data, CKyVideoCtrl* control);
// MainType 106.
std::u16string SaveParamSync(const Json::Value& data, CKyVideoCtrl* control);
