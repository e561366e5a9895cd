#include "base/device_info_json.h"

#include <cstddef>

#include "base/record_json.h"

namespace {

using K = RecordFieldKind;
using record_field::Bits;
using record_field::In;
using record_field::Many;
using record_field::Num;

// The "LoginRsp" keys in the order the page's login reply has always been
// filled; the written text sorts them anyway. Misspelt keys are the page's.
constexpr RecordField kDeviceInfoFields[] = {
    Num("HighType", 4, K::kU32),
    Num("LowType", 0, K::kU32),
    Many("DevVer", 8, K::kText, 36),
    Many("DeviceName", 44, K::kText, 36),
    Many("MacAddr", 80, K::kText, 36),
    Num("DeviceID", 116, K::kU32),
    Num("UserSetRight", 120, K::kU32),
    Num("PreviewChannel", 124, K::kU32),
    Num("PlayBackChannel", 128, K::kU32),
    Num("BackupChannel", 132, K::kU32),
    Num("PtzControlChannel", 136, K::kU32),
    Num("UserPreview", 140, K::kU8),
    Num("UserPlayBack", 141, K::kU8),
    Num("UserBackup", 142, K::kU8),
    Num("UserPtzControl", 143, K::kU8),
    Num("UserKey", 160, K::kU32),
    Num("TotalFPS", 164, K::kU16),
    Num("ChannelNum", 166, K::kU8),
    Num("VideoFormat", 167, K::kU8),
    Num("AlarmInNum", 168, K::kU8),
    Num("AlarmOutNum", 169, K::kU8),
    Num("AIAnalyzeCap", 170, K::kU8),
    Num("AIAnalyzeChannels", 171, K::kU8),
    Num("SerialNum", 172, K::kU8),
    Num("ISAdmin", 173, K::kU8),
    Num("AudioNum", 174, K::kU8),
    Num("ResolutioFrameFix", 175, K::kU8),
    Num("PreviewOff", 176, K::kU8),
    Num("VideoCoverNum", 177, K::kU8),
    Num("SupportSpot", 178, K::kU8),
    Num("SubStreamMin", 179, K::kU8),
    Num("SubStreamMax", 180, K::kU8),
    Num("PlatformSupport", 181, K::kU8),
    Num("ChnInfoSize", 182, K::kU16),
    Num("SubStreamRestrict", 184, K::kU8),
    Num("DualtalkShowTag", 185, K::kU8),
    Num("RouterShowTag", 186, K::kU8),
    Num("LANShowTag", 187, K::kU8),
    Num("PlatFormShowTag", 188, K::kU32),
    Many("ProductName", 192, K::kText, 24),
    Num("PlatFormSwitch", 216, K::kU32),
    Num("VideoActivateSwitch", 220, K::kU8),
    Num("MotionMode", 221, K::kU8),
    Num("ResolutionMode", 222, K::kU8),
    Num("HidePhonePage", 223, K::kU8),
    Num("UpgradeType", 224, K::kU8),
    Num("ElecLockFlag", 225, K::kU8),
    Num("TotalFPS_960", 226, K::kU16),
    Bits("WifiStatus", 228, 0, 1),
    Bits("RtspPageEnable", 228, 1, 1),
    Bits("FtpPageFlag", 228, 2, 1),
    Bits("c32PasswordFlag", 228, 3, 1),
    Bits("VelmoDevStatusFlag", 228, 4, 1),
    Bits("FileSystemFlag", 228, 5, 1),
    Bits("DorrikP2pUidFlag", 228, 6, 1),
    Bits("EmailFlagSwitch", 228, 7, 1),
    Bits("EmailScheduleFlag", 229, 0, 1),
    Bits("PtzHiddenFlag", 229, 1, 1),
    Bits("c3GFlagSwitch", 229, 2, 1),
    Bits("c3GFlag", 229, 3, 1),
    Bits("RecordTypeFlag", 229, 4, 1),
    Bits("SystemIDCtrl", 229, 5, 1),
    Bits("FtpPcSendFlag", 229, 6, 1),
    Bits("CloudStorageFlag", 229, 7, 1),
    Bits("AutoMaintenance", 230, 0, 1),
    Bits("CloudSGSerSwitch", 230, 1, 4),
    Bits("ShieldColorSetFlag", 230, 5, 1),
    Bits("IntelligentAnalysis", 230, 6, 1),
    Bits("RemoteUpgradeMode", 230, 7, 1),
    Bits("CloudeSGType", 231, 0, 4),
    Bits("CloudeStorageMode", 231, 4, 1),
    Bits("VBRFlag", 231, 5, 1),
    Bits("RemoteFtpUpgradeSupport", 231, 6, 1),
    Bits("MainStreamMutex", 231, 7, 1),
    Bits("NewAapterQTParamFlag", 232, 0, 1),
    Bits("PtzSupported", 232, 1, 1),
    Bits("PasswordSwitch", 232, 2, 2),
    Bits("NvrFlag", 232, 4, 2),
    Bits("MaintainUserEnabled", 232, 6, 1),
    Num("MaxPOENum", 233, K::kU8),
    Num("UiType", 234, K::kU8),
    Num("ChipNum", 235, K::kU8),
    Num("ProtocolType", 236, K::kU32),
    Num("PageControl", 416, K::kU32),
    Num("PreviewNum", 430, K::kU8),
    Num("AnalogChNum", 245, K::kU8),
    Bits("GetAlarmChns", 247, 2, 1),
    Bits("NewEmailTest", 287, 4, 1),
    Bits("UserNameFlag", 287, 5, 1),
    Bits("eSATAEnabled", 247, 4, 4),
    Num("RemoteSearchLogFlag", 286, K::kU8),
    Bits("hybirdDVRFlag", 244, 0, 4),
    Bits("customProtolFlag", 244, 5, 1),
    Bits("showVersionFlag", 240, 5, 1),
    Bits("CoaxialFlag", 247, 3, 1),
    Num("DefualtStream", 431, K::kU8),
    Num("PageControl2", 432, K::kU32),
    Bits("HkDomeFlag", 287, 1, 1),
    Num("PirAreaMode", 461, K::kU8),
    Many("PreviewChannel_EX", 288, K::kU32Array, 8),
    Many("PlayBackChannel_EX", 320, K::kU32Array, 8),
    Many("BackupChannel_EX", 352, K::kU32Array, 8),
    Many("PtzControlChannel_Ex", 384, K::kU32Array, 8),
    In("FishEye", "isFishEye", 420, K::kU8),
    In("FishEye", "isSupportHard_dec", 421, K::kU8),
    In("FishEye", "curShowMode", 422, K::kU8),
    In("FishEye", "curStreamNum", 423, K::kU8),
    In("FishEye", "fishEyeflag", 424, K::kU8),
    In("autoFocus", "PTZVersion", 452, K::kU8),
    In("autoFocus", "mixZoomPosition", 436, K::kU32),
    In("autoFocus", "maxZoomPosition", 440, K::kU32),
    In("autoFocus", "mixFocusPosition", 444, K::kU32),
    In("autoFocus", "maxFocusPosition", 448, K::kU32),
    Bits("ZeroChFlag", 247, 1, 1),
    Num("ControlBit", 464, K::kU32),
    Num("ControlBit2", 500, K::kU32),
};

static_assert(sizeof(kDeviceInfoFields) / sizeof(kDeviceInfoFields[0]) == 116,
              "106 top-level fields and 2 x 5 nested ones");
static_assert(record_field::FitRecord(kDeviceInfoFields, DADED_DEVICE_INFO_SIZE));

// The table reads by offset; the record struct must agree where it names
// the field.
#define KY_AT(member, offset) static_assert(offsetof(DeviceInfoRecord, member) == (offset), #member)
KY_AT(highType, 4);
KY_AT(devVer, 8);
KY_AT(deviceName, 44);
KY_AT(macAddr, 80);
KY_AT(deviceId, 116);
KY_AT(userPreview, 140);
KY_AT(userKey, 160);
KY_AT(totalFps, 164);
KY_AT(channelNum, 166);
KY_AT(platformSupport, 181);
KY_AT(chnInfoSize, 182);
KY_AT(platFormShowTag, 188);
KY_AT(productName, 192);
KY_AT(platFormSwitch, 216);
KY_AT(elecLockFlag, 225);
KY_AT(totalFps960, 226);
KY_AT(flags228, 228);
KY_AT(flags232, 232);
KY_AT(chipNum, 235);
KY_AT(protocolType, 236);
KY_AT(flags240, 240);
KY_AT(flags244, 244);
KY_AT(analogChNum, 245);
KY_AT(flags247, 247);
KY_AT(remoteSearchLogFlag, 286);
KY_AT(flags287, 287);
KY_AT(previewChannelEx, 288);
KY_AT(playBackChannelEx, 320);
KY_AT(backupChannelEx, 352);
KY_AT(ptzControlChannelEx, 384);
KY_AT(pageControl, 416);
KY_AT(isFishEye, 420);
KY_AT(fishEyeFlag, 424);
KY_AT(previewNum, 430);
KY_AT(defualtStream, 431);
KY_AT(pageControl2, 432);
KY_AT(mixZoomPosition, 436);
KY_AT(maxFocusPosition, 448);
KY_AT(ptzVersion, 452);
KY_AT(pirAreaMode, 461);
KY_AT(controlBit, 464);
KY_AT(controlBit2, 500);
#undef KY_AT
static_assert(sizeof(DeviceInfoRecord) == DADED_DEVICE_INFO_SIZE);

}  // namespace

Json::Value DeviceInfoToJson(const DeviceInfoRecord& info) {
  Json::Value object(Json::objectValue);
  RecordFieldsToJson(kDeviceInfoFields,
                     std::span(reinterpret_cast<const uint8_t*>(&info), sizeof(info)), &object);
  return object;
}
