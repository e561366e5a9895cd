// Remote upgrade, cloud provisioning and remote tests (MainTypes 36 and 41).
#pragma once

#include <memory>
#include <string>

#include "base/request.h"
#include "params/system/remote_device.h"

class CDeviceConnection;
class CParamRemoteTest;
class CParamRemoteUpgrade;

// The system's file-open dialog for an upgrade or activation file. 0 with the
// chosen full path, or -1 with the path "-1" when the user cancelled.
int ChooseUpgradeFile(const std::u16string& requestedFilter, std::u16string* path);

// MainType 36 with the control's upgrade (null once the control is released).
std::u16string RemoteUpgradeAndCloud(CParamRemoteUpgrade* upgrade, const Request& request);
// MainType 41: the test start's answer as decimal text; "-1" without "ID".
std::u16string RemoteTestRequest(CParamRemoteTest* test, const Request& request);

// What a remote test or upgrade needs of a connection (null: no connection).
RemoteDevice MakeRemoteDevice(const std::shared_ptr<CDeviceConnection>& connection);
