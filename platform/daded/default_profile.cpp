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
  ],
  "params": {
    "516": {
      "itemSize": 440,
      "items": [
        {"u8": {"8": 4, "9": 1, "10": 1, "11": 10, "16": 30, "17": 1, "18": 1, "52": 18, "53": 22,
                "54": 1, "55": 10, "56": 1, "272": 1, "273": 1, "279": 1, "282": 1, "287": 1, "344": 1},
         "u32": {"12": 1, "312": 1},
         "bytes": {"20": "ff0f", "72": "ffff0f00ffff0f"}},
        {"u8": {"8": 2, "9": 1, "52": 200, "72": 1, "73": 1, "108": 3, "109": 5, "284": 1, "286": 7},
         "u16": {"76": 10, "78": 20, "80": 300, "82": 200, "84": 400, "86": 300, "88": 200, "90": 150},
         "u32": {"12": 2}},
        {"u8": {"8": 3, "52": 18, "53": 22}}
      ],
      "item": {"u8": {"8": 3, "52": 18, "53": 22}},
      "itemCount": 5
    },
    "723": {
      "itemSize": 472,
      "items": [
        {"u8": {"8": 5, "9": 1, "17": 1, "52": 18, "53": 22, "280": 1, "283": 1, "285": 1},
         "u16": {"444": 704, "448": 704, "450": 576, "454": 576},
         "u32": {"12": 1},
         "bytes": {"72": "0f0f0f"}},
        {"u8": {"8": 2, "9": 1, "52": 201, "72": 1, "108": 4},
         "u16": {"76": 50, "78": 60, "80": 100, "82": 80}}
      ],
      "item": {"u8": {"8": 3, "52": 18, "53": 22}},
      "itemCount": 6
    },
    "838": {
      "itemSize": 624,
      "items": [
        {"u8": {"8": 60, "9": 1, "10": 80, "11": 1, "12": 2, "13": 18, "14": 22, "15": 4,
                "600": 10, "601": 30, "602": 1, "603": 1, "604": 1, "606": 1},
         "bytes": {"52": "010101010101010101010101", "100": "010101010101010101010101",
                   "148": "010101010101010101010101", "196": "010101010101010101010101",
                   "244": "010101010101010101010101", "292": "010101010101010101010101",
                   "340": "010101010101010101010101", "400": "ffff03"}},
        {"u8": {"8": 30, "10": 50, "13": 202, "15": 3, "400": 1, "436": 4},
         "u16": {"404": 100, "406": 50, "408": 200, "410": 150},
         "bytes": {"80": "010101010101010101010101010101010101010101010101"}}
      ],
      "item": {"u8": {"13": 18, "14": 22, "15": 3}},
      "itemCount": 6
    },
    "861": {
      "itemSize": 664,
      "items": [
        {"u8": {"8": 1, "9": 1, "10": 50, "11": 60, "12": 40, "14": 1, "15": 10, "16": 1, "17": 30,
                "18": 1, "20": 1, "440": 1, "441": 1},
         "u32": {"408": 5, "436": "0x80000000"},
         "bytes": {"40": "010101010101010101010101010101010101010101010101",
                   "88": "010101010101010101010101010101010101010101010101",
                   "136": "010101010101010101010101010101010101010101010101",
                   "184": "010101010101010101010101010101010101010101010101",
                   "232": "010101010101010101010101010101010101010101010101",
                   "280": "010101010101010101010101010101010101010101010101",
                   "328": "010101010101010101010101010101010101010101010101",
                   "500": "c3c3c3c3"}}
      ],
      "item": {"u8": {"10": 30, "20": 1}},
      "itemCount": 7,
      "defaults": {"item": {"u8": {"10": 20}}, "itemCount": 8}
    },
    "592": {
      "itemSize": 72,
      "items": [
        {"u8": {"8": 1, "9": 3, "10": 1, "12": 1, "13": 10, "14": 1, "15": 30, "16": 1},
         "u32": {"24": 1},
         "bytes": {"56": "a5a5"}}
      ],
      "item": {"u8": {"9": 2}},
      "itemCount": 7,
      "defaults": {"item": {"u8": {"9": 1}}, "itemCount": 8}
    }
  }
}
)json";
  return kText;
}

}  // namespace daded_standin
