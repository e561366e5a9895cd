// The device information as the page's "LoginRsp" object.
#pragma once

#include <json/value.h>

#include "base/device_connection.h"

Json::Value DeviceInfoToJson(const DeviceInfoRecord& info);
