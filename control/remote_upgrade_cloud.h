// Remote upgrade, cloud provisioning and remote tests (MainTypes 36 and 41).
#pragma once

#include <json/value.h>

#include <cstdint>
#include <memory>
#include <string>

#include "params/system/remote_device.h"

class CDeviceConnection;
class CKyVideoCtrl;

// The system's file-open dialog for an upgrade or activation file. 0 with the
// chosen full path, or -1 with the path "-1" when the user cancelled.
int ChooseUpgradeFile(const std::u16string& requestedFilter, std::u16string* path);

std::u16string RemoteUpgradeAndCloud(CKyVideoCtrl* control, const Json::Value& data,
                                     int32_t subType);
int RemoteTestRequest(const Json::Value& data, CKyVideoCtrl* control, int32_t subType);

// What a remote test or upgrade needs of a connection (null: no connection).
RemoteDevice MakeRemoteDevice(const std::shared_ptr<CDeviceConnection>& connection);
