/*
 * Reads the device information record for this connection's login, stores it, and subscribes the
 * login to the reports its device class and flags call for. If the read fails, the cleared record
 * is kept, a warning is logged and no subscription is sent.
 */
#include <cstring>

#include "base/device_connection.h"
#include "platform/sys/diag_log.h"

void CDeviceConnection::QueryDeviceInfo() {
  ZeroDeviceInfo();
  const DaDedHandle login = LoginHandle();
  DeviceInfoRecord info{};
  if (DaDedGetDevInfo(login, &info, sizeof(info)) == 0) {
    KY_LOG(kWarn, "device", "device %d: DaDedGetDevInfo failed", DeviceId());
    return;  // stays zero
  }
  SetDeviceInfo(info);
  auto subscribe = [login](uint32_t report) {
    DaDedSimpleCmdRequest cmd{};
    cmd.mainCmd = DADED_CMD_REPORT_SUBSCRIBE;
    cmd.subCmd = report;
    DaDedSimpleCmd(login, &cmd);
  };
  // Classes 3 and 6 get channel and status reports, class 4 gets status only, and every other
  // class gets none from this switch.
  switch (DADED_DEVICE_CLASS(info.highType)) {
    case 3:
    case 6:
      subscribe(DADED_REPORT_CHANNELS);
      subscribe(DADED_REPORT_STATUS);
      break;
    case 4:
      subscribe(DADED_REPORT_STATUS);
      break;
    default:
      break;
  }
  if (info.flags230 & DADED_INFO_230_INTELLIGENT_ANALYSIS) {
    subscribe(DADED_REPORT_ANALYTICS);
    subscribe(DADED_REPORT_ANALYTICS_EXT);
  }
}
