// Connections for tests: made as a login makes them, optionally started
// against the simulated device library.
#pragma once

#include <memory>
#include <string>

#include "base/device_connection.h"
#include "base/device_connection_table.h"
#include "platform/daded/DaDedTestControl.h"

inline std::shared_ptr<CDeviceConnection> MakeConnection(const std::string& address = "127.0.0.1") {
  return std::make_shared<CDeviceConnection>(address, 9000, "admin", "admin123", 1, 0, -1);
}

// Starts a DaDed login for the connection with callbacks that do nothing.
inline void StartSimulatedLogin(CDeviceConnection& connection) {
  DaDedConnectionStartInfo info{};
  static const std::string address = "127.0.0.1", user = "admin", password = "admin123";
  info.address = address.c_str();
  info.port = 9000;
  info.userName = user.c_str();
  info.password = password.c_str();
  info.statusCallbackOn = 1;
  info.statusCallback = [](int, void*) {};
  connection.SetLoginHandle(DaDedConnectionStartEx(&info));
}
