// The device information as the page's "LoginRsp" object.
#pragma once

#include <json/value.h>

#include "control/device_connection.h"

Json::Value DeviceInfoToJson(const DeviceInfoRecord& info);
