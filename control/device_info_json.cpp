#include "control/device_info_json.h"

// The key table of the login reply comes with the login work; until then the
// object is empty.
Json::Value DeviceInfoToJson(const DeviceInfoRecord& /*info*/) { return Json::Value(Json::objectValue); }
