// Login and logout (MainTypes 3, 46 and 112) and the connection status.
#pragma once

#include <json/value.h>

#include <string>

class CKyVideoCtrl;

std::u16string Login(CKyVideoCtrl* control, const Json::Value& data);
std::u16string SavePasswordLoginRequest(const Json::Value& data, CKyVideoCtrl* control);
int Logout(const Json::Value& data, CKyVideoCtrl* control);

// DaDed's connection-status callback; user is the connection.
void OnConnectStatus(int code, void* user);
