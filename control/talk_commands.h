// Two-way talk and device commands (MainTypes 101, 105, 125).
#pragma once

#include <json/value.h>

#include <cstdint>
#include <string>

std::u16string TalkRequest(const Json::Value& data, int32_t subType);
void DeviceCommandRequest(const Json::Value& data);
void SimpleCommandRequest(const Json::Value& data);
