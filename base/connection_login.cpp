// The DaDed side of a login: starting it and the connection-status callback.
#include <algorithm>
#include <cstring>
#include <mutex>

#include "base/connection_kind.h"
#include "base/device_connection.h"
#include "base/device_reports.h"
#include "base/protocol.h"
#include "platform/sys/device_why.h"
#include "platform/sys/diag_log.h"

namespace {

// The library may report a login's status before its start call has handed
// back the handle: the status callback first waits until the handle is
// stored. Recursive, so that a status reported from inside the start call
// itself (on the same thread) still gets through.
std::recursive_mutex g_loginStartLock;

// The library answers nothing for a login it could not start (no thread,
// no handle): the page hears of it as of a device that does not answer.
void ReportIfNotStarted(CDeviceConnection& connection) {
  if (connection.LoginHandle() != 0) return;
  KY_TELL(kWarn, "device", "login to %s:%u: the device library could not start it (told as 103)",
          connection.GetAddress().c_str(), connection.Port());
  connection.ZeroDeviceInfo();
  connection.Notify(DADED_STATUS_UNREACHABLE, kEventConnection, Json::Value());
}

// A status that ends a connection, in words with what to check: the two a
// person meets first (a wrong port or address, a wrong password) named
// plainly, the rest by their number.
void TellStatus(const CDeviceConnection& connection, int code) {
  const std::string address = connection.GetAddress();
  // The device library said precisely why (a camera's answer, a refused
  // profile): a line of ours would only contradict it.
  if (!kyplat::TakeDeviceWhy().empty()) {
    KY_LOG(kInfo, "device", "login to %s:%u: connection status %d, said above", address.c_str(),
           connection.Port(), code);
    return;
  }
  switch (code) {
    case DADED_STATUS_UNREACHABLE:
      KY_TELL(kWarn, "device", "login to %s:%u: no device answers there (103)", address.c_str(),
              connection.Port());
      break;
    case DADED_STATUS_LOGIN_REFUSED:
      KY_TELL(kWarn, "device", "login to %s:%u as %s: user name or password refused (104)",
              address.c_str(), connection.Port(), connection.User().c_str());
      break;
    default:
      KY_TELL(kWarn, "device", "device %d (%s:%u): connection status %d", connection.DeviceId(),
              address.c_str(), connection.Port(), code);
      break;
  }
}

}  // namespace

void CDeviceConnection::Connect() {
  const ConnectionKind kind = ComputeConnectionKind(m_address, m_clientIndex, LoginPath::Connect);
  DaDedConnectionStartInfo info{};
  info.address = m_address.c_str();
  info.port = kind.zeroPort ? 0 : m_port;
  info.userName = m_user.c_str();
  info.password = m_password.c_str();
  info.user = this;
  info.messageCallbackOn = 1;
  info.messageCallback = OnDeviceMessage;
  info.statusCallbackOn = 1;
  info.statusCallback = OnConnectStatus;
  info.kind = kind.kind;
  info.serverHost = kind.serverHost;
  info.lan = static_cast<uint8_t>(m_lan);
  info.clientType = static_cast<uint8_t>(m_clientType);
  {
    std::lock_guard<std::recursive_mutex> starting(g_loginStartLock);
    SetLoginHandle(DaDedConnectionStartEx(&info));
  }
  ReportIfNotStarted(*this);
}

void CDeviceConnection::StartSavePasswordLogin() {
  const ConnectionKind kind = ComputeConnectionKind(m_address, -1, LoginPath::SavePassword);
  DaDedPasswordBlock block{};
  block.size = sizeof(block);
  std::memcpy(block.password, m_password.data(),
              std::min(m_password.size(), sizeof(block.password)));
  DaDedSavePasswordStartInfo info{};
  info.address = m_address.c_str();
  info.port = kind.zeroPort ? 0 : m_port;
  info.kind = kind.kind;
  info.serverHost = kind.serverHost;
  info.user = this;
  info.statusCallback = OnConnectStatus;
  info.passwordBlock = &block;
  info.passwordBlockSize = sizeof(block);
  {
    std::lock_guard<std::recursive_mutex> starting(g_loginStartLock);
    SetLoginHandle(DaDedStartSavePasword(&info));
  }
  ReportIfNotStarted(*this);
  // The block held the password in the clear only for the call.
  volatile char* wipe = block.password;
  for (size_t i = 0; i < sizeof(block.password); ++i) wipe[i] = 0;
}

void OnConnectStatus(int code, void* user) {
  auto* connection = static_cast<CDeviceConnection*>(user);
  if (!connection) return;
  { std::lock_guard<std::recursive_mutex> started(g_loginStartLock); }
  try {
    switch (code) {
      case kConnectionLoggedIn:
        connection->QueryDeviceInfo();
        connection->LinkSubscribers();
        connection->Notify(kConnectionLoggedIn, kEventConnection, Json::Value());
        break;
      case 2:
      case 103:
      case 104:
      case 105:
      case 106:
      case 107:
      case 108:
      case 109:
      case 110:
      case 111:
      case 112:
        TellStatus(*connection, code);
        connection->ZeroDeviceInfo();
        connection->Notify(code, kEventConnection, Json::Value());
        break;
      case 125:
      case 126:
        TellStatus(*connection, code);
        connection->Notify(code, kEventConnection, Json::Value());
        connection->ZeroDeviceInfo();
        connection->Notify(code, kEventConnection, Json::Value());
        break;
      case 350:
        connection->Notify(code, kEventConnection, Json::Value());
        break;
      default:
        break;  // every other code is dropped
    }
  } catch (...) {
    kyplat::LogCaught("device-status-callback");
    // A callback thread of the device library must never unwind into it.
  }
}
