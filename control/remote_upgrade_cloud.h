// Remote upgrade, cloud provisioning and remote tests (MainTypes 36 and 41).
#pragma once

#include <json/value.h>

#include <cstdint>
#include <string>

class CKyVideoCtrl;

std::u16string RemoteUpgradeAndCloud(CKyVideoCtrl* control, const Json::Value& data,
                                     int32_t subType);
int RemoteTestRequest(const Json::Value& data, CKyVideoCtrl* control, int32_t subType);
