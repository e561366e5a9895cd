// Remote firmware upgrade of a device (MainType 36 SubTypes 38 and 39).
// Only what the control needs is here: the connection, the upgrade handle
// and the start; the status reports come with the upgrade page.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "platform/daded/DaDed.h"

class CDeviceConnection;

class CParamRemoteUpgrade {
 public:
  CParamRemoteUpgrade() = default;
  virtual ~CParamRemoteUpgrade() = default;
  CParamRemoteUpgrade(const CParamRemoteUpgrade&) = delete;
  CParamRemoteUpgrade& operator=(const CParamRemoteUpgrade&) = delete;

  // Set before each start; held weakly, as a logout may release it.
  void SetConnection(std::weak_ptr<CDeviceConnection> connection);
  std::shared_ptr<CDeviceConnection> Connection() const;

  // filePath: UTF-8. -1 while an upgrade holds the handle, without a
  // connection, or when the device refused; 0 once started.
  int Start(const std::string& filePath, int32_t fileType, int32_t channelMask, int32_t waitTime);

  // Non-zero from a successful start until the stop request clears it.
  DaDedHandle m_upgradeHandle = 0;
  // 1 when the last start was one of IP cameras behind the device.
  int32_t m_ipcUpgrade = 0;

 private:
  mutable std::mutex m_lock;
  std::weak_ptr<CDeviceConnection> m_connection;
};
