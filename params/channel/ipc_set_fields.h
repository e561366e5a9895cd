// What the IP channel list and the camera search share: IPv4 octets shown
// as text.
#pragma once

#include <json/value.h>

#include <cstdint>
#include <span>
#include <string>

#include "base/record_fields.h"

namespace ipc_fields {

// "a.b.c.d" of four octets.
std::string DottedAddress(const uint8_t* octets);
// "a.b.c.d:port", the form in which bound cameras are compared with found ones.
std::string AddressAndPort(const uint8_t* octets, uint32_t port);
// Get hook: the field's four octets as "a.b.c.d" under its key.
void DottedToJson(const FieldDesc& desc, std::span<const uint8_t> bytes, Json::Value& object,
                  const FieldContext& ctx);

}  // namespace ipc_fields
