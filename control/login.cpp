#include "control/login.h"

#include <memory>

#include "base/device_connection_table.h"
#include "base/json_text.h"
#include "base/password_crypto.h"
#include "base/protocol.h"
#include "base/request_fields.h"
#include "base/request_note.h"
#include "platform/daded/DaDed.h"

namespace {

// The longest login text: the 256 characters of the library's password
// field. No device is named by a longer address (a host name has at most 253
// characters) or user name, so such a login is refused before it is made.
constexpr size_t kMaxLoginText = sizeof(DaDedPasswordBlock{}.password);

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
// login; so do a port outside 0..65535 and a text too long for the login.
// The request entry says which.
bool ReadAddressFields(const Json::Value& data, LoginFields* out) {
  uint32_t port = 0;
  if (!NeedText(data, "IP") || !NeedUInt(data, "Port", &port, 65535) ||
      !NeedText(data, "UserName") || !NeedText(data, "Password"))
    return false;
  for (const char* key : {"IP", "UserName", "Password"}) {
    const char* begin = nullptr;
    const char* end = nullptr;
    if (!JsonMember(data, key).getString(&begin, &end) ||
        static_cast<size_t>(end - begin) > kMaxLoginText) {
      NoteRequestRefused("\"" + std::string(key) + "\" is longer than the " +
                         std::to_string(kMaxLoginText) + " bytes a login takes");
      return false;
    }
  }
  out->address = JsonReadString(data, "IP", "");
  out->user = JsonReadString(data, "UserName", "");
  out->password = JsonReadString(data, "Password", "");
  out->port = port;
  return true;
}

std::shared_ptr<CDeviceConnection> CreateAttached(ConnectionSubscriber* control,
                                                  const LoginFields& f) {
  auto connection = std::make_shared<CDeviceConnection>(f.address, f.port, f.user, f.password,
                                                        f.lan, f.clientType, f.clientIndex);
  GetDeviceConnectionTable().Add(connection);
  connection->AddSubscriber(control);
  return connection;
}

}  // namespace

std::u16string Login(ConnectionSubscriber* control, const Request& request) {
  const Json::Value& data = request.data;
  LoginFields fields;
  if (!ReadAddressFields(data, &fields) || !NeedInt(data, "Lan", &fields.lan))
    return MakeResultCode(kReplyLogin);
  if (JsonReadBool(data, "bEncryPsw", false)) {
    // Only a well-formed stored form is accepted, and only with the key.
    if (!PasswordKeyUsable()) {
      NoteRequestRefused(std::string("stored passwords are off (") + kPasswordKeyEnv +
                         " malformed)");
      return MakeResultCode(kReplyLogin);
    }
    std::string plain;
    if (!DecodeStoredPassword(fields.password, &plain)) {
      NoteRequestRefused("the stored password's form is unreadable");
      return MakeResultCode(kReplyLogin);
    }
    fields.password = std::move(plain);
  }
  fields.clientType = JsonReadInt(data, "LoginClientType", 0);
  fields.clientIndex = JsonReadInt(data, "nClientIndex", -1);

  auto connection = CreateAttached(control, fields);
  connection->Connect();
  Json::Value reply(Json::objectValue);
  reply["DeviceID"] = static_cast<Json::UInt>(connection->DeviceId());
  return MakeResultJson(kReplyLogin, reply);
}

std::u16string SavePasswordLoginRequest(ConnectionSubscriber* control, const Request& request) {
  LoginFields fields;
  if (ReadAddressFields(request.data, &fields))
    CreateAttached(control, fields)->StartSavePasswordLogin();
  return MakeResultCode(kReplyLogin);
}

std::u16string Logout(ConnectionSubscriber* control, const Request& request) {
  if (!NeedKey(request.data, "ID", FieldType::kWholeNumber)) return IntReply(-1);
  GetDeviceConnectionTable().Release(control, JsonReadInt(request.data, "ID", 0));
  return IntReply(0);
}
