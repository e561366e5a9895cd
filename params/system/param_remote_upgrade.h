// Remote firmware upgrade of a device or of the IP cameras behind a recorder
// (MainType 36 SubTypes 38 and 39). The device reports the upgrade's progress
// on a library thread; each report reaches the page as a MainType 6 event
// {"status","upgradetype"}.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "params/system/remote_device.h"
#include "platform/daded/DaDed.h"

class CParamRemoteUpgrade {
 public:
  CParamRemoteUpgrade();
  // Reports that arrive afterwards find nothing and are dropped; a device that
  // is writing its firmware goes on.
  virtual ~CParamRemoteUpgrade();
  CParamRemoteUpgrade(const CParamRemoteUpgrade&) = delete;
  CParamRemoteUpgrade& operator=(const CParamRemoteUpgrade&) = delete;

  // Set before each start; the reports go to the connection named when they
  // arrive.
  void SetConnection(RemoteDevice device);
  // A connection is named and not released.
  bool HasConnection() const;

  // filePath: UTF-8. -1 while an upgrade holds the handle, without a
  // connection, or when the device refused; 0 once started.
  int Start(const std::string& filePath, int32_t fileType, int32_t channelMask, int32_t waitTime);

  // One report: sends {"status","upgradetype"}; always 1.
  int OnStatus(int32_t code, int32_t value);

  // 1 when the last start was one of IP cameras: it labels every report.
  int32_t IpcUpgrade() const;
  // The user value of the library's callback: a token, never this object.
  void* CallbackUser() const { return m_token; }

  // Non-zero from a successful start until the stop request clears it; the
  // UI thread's own.
  DaDedHandle m_upgradeHandle = 0;

  struct Shared;  // what the callbacks reach

 private:
  std::shared_ptr<Shared> m_shared;
  void* m_token = nullptr;
};
