// Login and logout (MainTypes 3, 46 and 112) and the connection status.
#pragma once

#include <string>

#include "base/request.h"

class ConnectionSubscriber;

// The requesting control is attached to the new connection (and detached
// by the logout).
std::u16string Login(ConnectionSubscriber* control, const Request& request);
std::u16string SavePasswordLoginRequest(ConnectionSubscriber* control, const Request& request);
// "0", or "-1" without "ID".
std::u16string Logout(ConnectionSubscriber* control, const Request& request);
