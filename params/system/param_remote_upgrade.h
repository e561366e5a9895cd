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

  // The reports go to the connection named when they arrive: the one of the
  // last start that was taken.
  void SetConnection(RemoteDevice device);
  // A connection is named and not released.
  bool HasConnection() const;

  // Upgrades the device of `device` with the file (UTF-8 path). -1 while an
  // upgrade holds the handle, without a connection, or when the device
  // refused: then nothing changes, so the reports of a running upgrade still
  // go where they went. 0 once started; its reports go to `device`.
  int Start(RemoteDevice device, const std::string& filePath, int32_t fileType, int32_t channelMask,
            int32_t waitTime);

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
