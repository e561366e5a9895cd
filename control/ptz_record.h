// The 52-byte record of one PTZ command, packed from a MainType 30 request.
#pragma once

#include <json/value.h>

#include <cstdint>

#include "platform/daded/DaDed.h"

// Preset points a cruise record holds (offsets 12 to 43).
constexpr uint32_t kPtzMaxCruisePoints = 32;

// Channel, PTZ type and the parameter words of the SubType; the login
// handle is left 0. Fields of a wrong type count as absent; never throws.
DaDedPtzInfo BuildPtzRecord(const Json::Value& data, int32_t subType);
