// Which kind of DaDed connection a login address needs: a direct login, or
// one of the cloud kinds chosen by the client index or the address prefix.
#pragma once

#include <cstdint>
#include <string_view>

enum class LoginPath { Connect, SavePassword };

struct ConnectionKind {
  uint32_t kind = 0;                 // 0 = direct
  const char* serverHost = nullptr;  // relay or DDNS host, or none
  bool zeroPort = false;             // the cloud kinds 1 and 3 take port 0
};

// Fixed hosts handed to DaDed for kinds 1 and 10.
extern const char kP2pRelayHost[];
extern const char kPartnerDdnsHost[];

ConnectionKind ComputeConnectionKind(std::string_view address, int32_t clientIndex, LoginPath path);
