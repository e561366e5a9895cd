// Two-way talk and device commands (MainTypes 101, 105, 125).
#pragma once

#include <json/value.h>

#include "base/request.h"

#include <cstdint>
#include <string>

std::u16string TalkRequest(const Request& request);
// These two answer nothing.
std::u16string DeviceCommandRequest(const Request& request);
std::u16string SimpleCommandRequest(const Request& request);
