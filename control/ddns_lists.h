// DDNS provider lists (MainType 128).
#pragma once

#include <json/value.h>

#include "base/request.h"

#include <cstdint>
#include <string>

std::u16string GetDdnsLists(const Request& request);
