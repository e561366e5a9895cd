/*
 * Starts a remote firmware upgrade through the DaDed library and turns each progress report, which
 * arrives on a library thread, into an upgrade event for the connection named at that moment. The
 * library gets a token, not this object; the token resolves to Shared, which keeps the connection
 * under a mutex and the IP-camera flag in an atomic, so a report that comes after destruction
 * finds nothing. Start puts the new connection and flag in place before the library call, and puts
 * the previous ones back when the library returns a zero handle.
 */
#include "params/system/param_remote_upgrade.h"

#include <json/value.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <utility>

#include "base/le_bytes.h"
#include "base/protocol.h"
#include "params/system/callback_tokens.h"
#include "platform/sys/diag_log.h"

struct CParamRemoteUpgrade::Shared {
  mutable std::mutex lock;
  RemoteDevice device;
  // 1 while the running upgrade is one of IP cameras. It decides how code 402 is decoded and goes
  // out as "upgradetype" with every report.
  std::atomic<int32_t> ipcUpgrade{0};

  RemoteDevice Device() const {
    std::lock_guard<std::mutex> guard(lock);
    return device;
  }
  int OnStatus(int32_t code, int32_t value) const;
};

namespace {

constexpr int32_t kUpgradeEventSubType = 0;
constexpr int kCameraProgress = 402;
constexpr int32_t kUnknownStatus = -1;

CallbackTokens<const CParamRemoteUpgrade::Shared>& UpgradeTokens() {
  // Never destroyed: library threads may call back during static destruction.
  static auto* tokens = new CallbackTokens<const CParamRemoteUpgrade::Shared>;
  return *tokens;
}

// A camera's progress report: the signed channel byte at 8 above the u32
// percentage at 4.
int32_t CameraStatus(intptr_t value) {
  const auto* record = reinterpret_cast<const uint8_t*>(value);
  if (record == nullptr) return kUnknownStatus;
  const auto channel = static_cast<int8_t>(record[8]);
  // The sign-extended channel fills the high half and the percentage is ORed in below it, so
  // channel 2 at 75 percent gives 0x0002004B.
  return static_cast<int32_t>(static_cast<uint32_t>(channel) << 16 | LoadLe32(record + 4));
}

// On a library thread.
void RemoteUpgradeCallback(int code, intptr_t value, void* user) {
  try {
    const auto shared = UpgradeTokens().Find(user);
    if (!shared) return;
    int32_t status = static_cast<int32_t>(value);
    // Only a camera progress report during an IP-camera upgrade carries a record address in value.
    // Every other report carries the status itself, cut to 32 bits.
    if (code == kCameraProgress && shared->ipcUpgrade.load() == 1) status = CameraStatus(value);
    shared->OnStatus(code, status);
  } catch (...) {
    kyplat::LogCaught("upgrade-callback");
    // Nothing may unwind into the library.
  }
}

// Codes 390 to 399 other than 394, and 764, report the code itself. Codes 394 and 402 report the
// value they came with, and any other code reports -1.
int32_t MappedStatus(int32_t code, int32_t value) {
  switch (code) {
    case 390:
    case 391:
    case 392:
    case 393:
    case 395:
    case 396:
    case 397:
    case 398:
    case 399:
    case 764:
      return code;
    case 394:  // progress
    case 402:
      return value;
    default:
      return kUnknownStatus;
  }
}

}  // namespace

int CParamRemoteUpgrade::Shared::OnStatus(int32_t code, int32_t value) const {
  Json::Value data(Json::objectValue);
  data["status"] = MappedStatus(code, value);
  data["upgradetype"] = ipcUpgrade.load();
  // The copy is taken under the lock, so notify runs without holding it.
  const RemoteDevice target = Device();
  if (target.Alive() && target.notify) {
    target.notify(kUpgradeEventSubType, kEventUpgrade, data);
  }
  return 1;
}

CParamRemoteUpgrade::CParamRemoteUpgrade() : m_shared(std::make_shared<Shared>()) {
  m_token = UpgradeTokens().Add(m_shared);
}

CParamRemoteUpgrade::~CParamRemoteUpgrade() { UpgradeTokens().Remove(m_token); }

void CParamRemoteUpgrade::SetConnection(RemoteDevice device) {
  std::lock_guard<std::mutex> guard(m_shared->lock);
  m_shared->device = std::move(device);
}

bool CParamRemoteUpgrade::HasConnection() const { return m_shared->Device().Alive(); }

int32_t CParamRemoteUpgrade::IpcUpgrade() const { return m_shared->ipcUpgrade.load(); }

int CParamRemoteUpgrade::OnStatus(int32_t code, int32_t value) {
  return m_shared->OnStatus(code, value);
}

int CParamRemoteUpgrade::Start(RemoteDevice device, const std::string& filePath, int32_t fileType,
                               int32_t channelMask, int32_t waitTime) {
  // A non-zero handle belongs to an earlier start. Refusing here leaves that start's connection
  // and flag as they are.
  if (m_upgradeHandle != 0 || !device.Alive()) return -1;

  DaDedRemoteUpgradeCommand command{};
  command.filePath = filePath.c_str();
  command.callback = RemoteUpgradeCallback;
  command.user = m_token;
  command.timeSleep = static_cast<uint32_t>(waitTime);
  int32_t ipcUpgrade = 0;
  // fileType 0 upgrades the device itself, as type 3 when its UpgradeType byte is non-zero. Type 7
  // is passed on. Any other value is an IP-camera upgrade: fileType 5 with mask 3 sends type 5 and
  // channel mask 3, and sets the flag to 1.
  if (fileType == 0) {
    command.upgradeType = device.upgradeType != 0 ? 3 : 0;
  } else if (fileType == 7) {
    command.upgradeType = 7;
  } else {
    ipcUpgrade = 1;
    command.upgradeType = static_cast<uint32_t>(fileType);
    command.channelMask = static_cast<uint32_t>(channelMask);
  }
  const DaDedHandle login = device.loginHandle;
  // The first report may come before the start returns: the upgrade's
  // device and kind are in place first, and put back when it is refused.
  RemoteDevice previous;
  {
    std::lock_guard<std::mutex> guard(m_shared->lock);
    previous = std::exchange(m_shared->device, std::move(device));
  }
  // The old flag is kept so that a refused start can restore it.
  const int32_t previousIpc = m_shared->ipcUpgrade.exchange(ipcUpgrade);
  m_upgradeHandle = DaDedStartRemoteUpgradeEx(login, &command);
  if (m_upgradeHandle != 0) return 0;
  m_shared->ipcUpgrade = previousIpc;
  SetConnection(std::move(previous));
  return -1;
}
