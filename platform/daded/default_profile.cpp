#include "platform/daded/device_profile.h"

namespace daded_standin {

// Kept equal to profiles/default.json (a test compares the two).
const std::string& DefaultProfileJson() {
  static const std::string kText = R"json(
{
  "name": "default",
  "description": "8-channel hybrid recorder of device class 6 with alarm outputs and analytics",
  "address": "127.0.0.1",
  "port": 9000,
  "userName": "admin",
  "password": "admin123",
  "deviceInfo": {
    "HighType": "0x0600",
    "LowType": "0x0001",
    "DevVer": "V9.2.1.20240301",
    "DeviceName": "KySim NVR",
    "MacAddr": "00:1A:2B:3C:4D:5E",
    "DeviceID": 100001,
    "UserSetRight": "0xFFFFFFFF",
    "PreviewChannel": 255,
    "PlayBackChannel": 255,
    "BackupChannel": 255,
    "PtzControlChannel": 255,
    "UserPreview": 1,
    "UserPlayBack": 1,
    "UserBackup": 1,
    "UserPtzControl": 1,
    "UserKey": "0x12345678",
    "TotalFPS": 200,
    "ChannelNum": 8,
    "VideoFormat": 0,
    "AlarmInNum": 8,
    "AlarmOutNum": 2,
    "AIAnalyzeCap": 1,
    "AIAnalyzeChannels": 8,
    "SerialNum": 1,
    "ISAdmin": 1,
    "AudioNum": 8,
    "SubStreamMin": 1,
    "SubStreamMax": 2,
    "ChnInfoSize": 312,
    "DualtalkShowTag": 1,
    "LANShowTag": 1,
    "ProductName": "KS-NVR8",
    "UpgradeType": 1,
    "TotalFPS_960": 200,
    "RtspPageEnable": 1,
    "FtpPageFlag": 1,
    "EmailScheduleFlag": 1,
    "RecordTypeFlag": 1,
    "CloudStorageFlag": 1,
    "AutoMaintenance": 1,
    "IntelligentAnalysis": 1,
    "RemoteUpgradeMode": 1,
    "PtzSupported": 1,
    "NvrFlag": 1,
    "MaxPOENum": 4,
    "UiType": 0,
    "ChipNum": 1,
    "AnalogChNum": 4,
    "hybirdDVRFlag": 1,
    "GetAlarmChns": 1,
    "ZeroChFlag": 1,
    "RemoteSearchLogFlag": 1,
    "PreviewChannel_EX": [255, 0, 0, 0, 0, 0, 0, 0],
    "PlayBackChannel_EX": [255, 0, 0, 0, 0, 0, 0, 0],
    "BackupChannel_EX": [255, 0, 0, 0, 0, 0, 0, 0],
    "PtzControlChannel_Ex": [255, 0, 0, 0, 0, 0, 0, 0],
    "PageControl": 0,
    "PreviewNum": 8,
    "DefualtStream": 1,
    "autoFocus": {
      "PTZVersion": 1,
      "maxZoomPosition": 3000,
      "maxFocusPosition": 3000
    }
  },
  "statusReport": {
    "AlarmTime": "2024-03-01 08:30:00",
    "RecordEnable": 255,
    "RecordStatus": 3,
    "MotionEnable": 255,
    "MotionStatus": 2,
    "IOEnable": 255,
    "IOStatus": 0,
    "VLossStatus": 128,
    "HddStatus": [1],
    "RecordAllStatus": [1, 1, 0, 0, 0, 0, 0, 0],
    "AudioStatus": 1,
    "IntelligentStatus": 1,
    "IntelligentChnStatus": 3,
    "CameraCoverSwitch": 255,
    "CameraCoverState": 0,
    "InputNum": [1, 1, 1, 1, 1, 1, 1, 1],
    "OutputNum": [1, 1]
  },
  "channels": [
    {"CurChnName": "Front door", "RecState": 1, "MDState": 0},
    {"CurChnName": "Yard", "RecState": 1, "MDState": 1}
  ]
}
)json";
  return kText;
}

}  // namespace daded_standin
