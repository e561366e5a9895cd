// DDNS provider lists (MainType 128).
#pragma once

#include <json/value.h>

#include <cstdint>
#include <string>

std::u16string GetDdnsLists(const Json::Value& data, int32_t subType);
