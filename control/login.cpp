#include "control/login.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>

#include "control/connection_kind.h"
#include "control/device_connection_table.h"
#include "control/device_reports.h"
#include "control/json_text.h"
#include "control/password_crypto.h"

namespace {

// The library may report a login's status before its start call has handed
// back the handle: the status callback first waits until the handle is
// stored. Recursive, so that a status reported from inside the start call
// itself (on the same thread) still gets through.
std::recursive_mutex g_loginStartLock;

struct LoginFields {
  std::string address;
  uint32_t port = 0;
  std::string user;
  std::string password;
  int32_t lan = 0;
  int32_t clientType = 0;
  int32_t clientIndex = -1;
};

// Required fields that are missing, null or of another JSON type refuse the
// login; so does a port outside 0..65535.
bool ReadAddressFields(const Json::Value& data, LoginFields* out) {
  for (const char* key : {"IP", "Port", "UserName", "Password"}) {
    if (!JsonIsPresent(data, key)) return false;
  }
  if (!data["IP"].isString() || !data["UserName"].isString() || !data["Password"].isString()) {
    return false;
  }
  uint32_t port = 0;
  if (!JsonTryReadUInt(data, "Port", &port) || port > 65535) return false;
  out->address = data["IP"].asString();
  out->user = data["UserName"].asString();
  out->password = data["Password"].asString();
  out->port = port;
  return true;
}

std::shared_ptr<CDeviceConnection> CreateAttached(CKyVideoCtrl* control, const LoginFields& f) {
  auto connection = std::make_shared<CDeviceConnection>(f.address, f.port, f.user, f.password,
                                                        f.lan, f.clientType, f.clientIndex);
  GetDeviceConnectionTable().Add(connection);
  connection->AddSubscriber(control);
  return connection;
}

// The library answers nothing for a login it could not start (no thread,
// no handle): the page hears of it as of a device that does not answer.
void ReportIfNotStarted(CDeviceConnection& connection) {
  if (connection.LoginHandle() != 0) return;
  connection.ZeroDeviceInfo();
  connection.Notify(DADED_STATUS_UNREACHABLE, 0, Json::Value());
}

}  // namespace

std::u16string Login(CKyVideoCtrl* control, const Json::Value& data) {
  LoginFields fields;
  if (!ReadAddressFields(data, &fields) || !JsonTryReadInt(data, "Lan", &fields.lan)) {
    return MakeResultCode(1);
  }
  if (JsonReadBool(data, "bEncryPsw", false)) {
    // Only a well-formed stored form is accepted.
    std::string plain;
    if (!DecodeStoredPassword(fields.password, &plain)) return MakeResultCode(1);
    fields.password = std::move(plain);
  }
  fields.clientType = JsonReadInt(data, "LoginClientType", 0);
  fields.clientIndex = JsonReadInt(data, "nClientIndex", -1);

  auto connection = CreateAttached(control, fields);
  connection->Connect();
  Json::Value reply(Json::objectValue);
  reply["DeviceID"] = static_cast<Json::UInt>(connection->DeviceId());
  return MakeResultJson(1, reply);
}

std::u16string SavePasswordLoginRequest(const Json::Value& data, CKyVideoCtrl* control) {
  LoginFields fields;
  if (ReadAddressFields(data, &fields)) CreateAttached(control, fields)->StartSavePasswordLogin();
  return MakeResultCode(1);
}

int Logout(const Json::Value& data, CKyVideoCtrl* control) {
  if (!JsonIsPresent(data, "ID")) return -1;
  GetDeviceConnectionTable().Release(control, JsonReadInt(data, "ID", 0));
  return 0;
}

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
      case 101:
        connection->QueryDeviceInfo();
        connection->LinkSubscribers();
        connection->Notify(101, 0, Json::Value());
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
        connection->ZeroDeviceInfo();
        connection->Notify(code, 0, Json::Value());
        break;
      case 125:
      case 126:
        connection->Notify(code, 0, Json::Value());
        connection->ZeroDeviceInfo();
        connection->Notify(code, 0, Json::Value());
        break;
      case 350:
        connection->Notify(code, 0, Json::Value());
        break;
      default:
        break;  // every other code is dropped
    }
  } catch (...) {
    // A callback thread of the device library must never unwind into it.
  }
}
