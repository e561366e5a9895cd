#include "params/system/param_remote_upgrade.h"

#include "base/device_connection.h"

void CParamRemoteUpgrade::SetConnection(std::weak_ptr<CDeviceConnection> connection) {
  std::lock_guard<std::mutex> lock(m_lock);
  m_connection = std::move(connection);
}

std::shared_ptr<CDeviceConnection> CParamRemoteUpgrade::Connection() const {
  std::lock_guard<std::mutex> lock(m_lock);
  return m_connection.lock();
}

int CParamRemoteUpgrade::Start(const std::string& filePath, int32_t fileType, int32_t channelMask,
                               int32_t waitTime) {
  if (m_upgradeHandle != 0) return -1;
  const std::shared_ptr<CDeviceConnection> connection = Connection();
  if (!connection) return -1;

  DaDedRemoteUpgradeCommand command{};
  command.filePath = filePath.c_str();
  command.timeSleep = static_cast<uint32_t>(waitTime);
  if (fileType == 0) {
    m_ipcUpgrade = 0;
    command.upgradeType = connection->DeviceInfo().upgradeType != 0 ? 3 : 0;
  } else if (fileType == 7) {
    m_ipcUpgrade = 0;
    command.upgradeType = 7;
  } else {
    m_ipcUpgrade = 1;
    command.upgradeType = static_cast<uint32_t>(fileType);
    command.channelMask = static_cast<uint32_t>(channelMask);
  }
  m_upgradeHandle = DaDedStartRemoteUpgradeEx(connection->LoginHandle(), &command);
  return m_upgradeHandle != 0 ? 0 : -1;
}
