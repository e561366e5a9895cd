// Client set-up and local settings (MainTypes 1 and 18).
#pragma once

#include <json/value.h>

#include <cstdint>
#include <string>

std::u16string InitClient(const Json::Value& data);
std::u16string LocalSettingsRequest(const Json::Value& data, int32_t subType);
