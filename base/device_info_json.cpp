/*
 * Turns the fixed-size device information record into the page's "LoginRsp" JSON object. A table
 * of field descriptors gives each key a byte offset, a width and, for flags, a bit mask.
 * FieldsToJson walks that table over the record's raw bytes. Compile-time checks keep the table
 * and the record struct in step: the entry count, each field's bound within the record, the
 * offsets of named members, and the struct's total size. Moving a field in either place without
 * the other stops the build.
 */
#include "base/device_info_json.h"

#include <cstddef>
#include <iterator>

#include "base/record_fields.h"

namespace {

using namespace fields;

// Two groups of the record shown as objects of their own, offsets from
// their first byte (420 and 436).
constexpr FieldDesc kFishEyeFields[] = {
    U8("isFishEye", 0),    U8("isSupportHard_dec", 1), U8("curShowMode", 2),
    U8("curStreamNum", 3), U8("fishEyeflag", 4),
};
// A table size of 5 covers the five one-byte fields at relative offsets 0 to 4. Placed at 420,
// they span record bytes 420 to 424.
constexpr RecordTable kFishEye = StructOf(kFishEyeFields, 5);
constexpr FieldDesc kAutoFocusFields[] = {
    U8("PTZVersion", 16),       U32("mixZoomPosition", 0),   U32("maxZoomPosition", 4),
    U32("mixFocusPosition", 8), U32("maxFocusPosition", 12),
};
// The four 32-bit words end at relative byte 16, and the version byte sits at 16. So the table
// needs 17 bytes, which at base 436 is record bytes 436 to 452.
constexpr RecordTable kAutoFocus = StructOf(kAutoFocusFields, 17);

// The "LoginRsp" keys in the order the page's login reply has always been
// filled; the written text sorts them anyway. Misspelt keys are the page's.
constexpr FieldDesc kDeviceInfoFields[] = {
    U32("HighType", 4),
    U32("LowType", 0),
    Text("DevVer", 8, 36),
    Text("DeviceName", 44, 36),
    Text("MacAddr", 80, 36),
    U32("DeviceID", 116),
    U32("UserSetRight", 120),
    U32("PreviewChannel", 124),
    U32("PlayBackChannel", 128),
    U32("BackupChannel", 132),
    U32("PtzControlChannel", 136),
    U8("UserPreview", 140),
    U8("UserPlayBack", 141),
    U8("UserBackup", 142),
    U8("UserPtzControl", 143),
    U32("UserKey", 160),
    U16("TotalFPS", 164),
    U8("ChannelNum", 166),
    U8("VideoFormat", 167),
    U8("AlarmInNum", 168),
    U8("AlarmOutNum", 169),
    U8("AIAnalyzeCap", 170),
    U8("AIAnalyzeChannels", 171),
    U8("SerialNum", 172),
    U8("ISAdmin", 173),
    U8("AudioNum", 174),
    U8("ResolutioFrameFix", 175),
    U8("PreviewOff", 176),
    U8("VideoCoverNum", 177),
    U8("SupportSpot", 178),
    U8("SubStreamMin", 179),
    U8("SubStreamMax", 180),
    U8("PlatformSupport", 181),
    U16("ChnInfoSize", 182),
    U8("SubStreamRestrict", 184),
    U8("DualtalkShowTag", 185),
    U8("RouterShowTag", 186),
    U8("LANShowTag", 187),
    U32("PlatFormShowTag", 188),
    Text("ProductName", 192, 24),
    U32("PlatFormSwitch", 216),
    U8("VideoActivateSwitch", 220),
    U8("MotionMode", 221),
    U8("ResolutionMode", 222),
    U8("HidePhonePage", 223),
    U8("UpgradeType", 224),
    U8("ElecLockFlag", 225),
    U16("TotalFPS_960", 226),
    Bits("WifiStatus", 228, 1, 0x01),
    Bits("RtspPageEnable", 228, 1, 0x02),
    Bits("FtpPageFlag", 228, 1, 0x04),
    Bits("c32PasswordFlag", 228, 1, 0x08),
    Bits("VelmoDevStatusFlag", 228, 1, 0x10),
    Bits("FileSystemFlag", 228, 1, 0x20),
    Bits("DorrikP2pUidFlag", 228, 1, 0x40),
    Bits("EmailFlagSwitch", 228, 1, 0x80),
    Bits("EmailScheduleFlag", 229, 1, 0x01),
    Bits("PtzHiddenFlag", 229, 1, 0x02),
    Bits("c3GFlagSwitch", 229, 1, 0x04),
    Bits("c3GFlag", 229, 1, 0x08),
    Bits("RecordTypeFlag", 229, 1, 0x10),
    Bits("SystemIDCtrl", 229, 1, 0x20),
    Bits("FtpPcSendFlag", 229, 1, 0x40),
    Bits("CloudStorageFlag", 229, 1, 0x80),
    Bits("AutoMaintenance", 230, 1, 0x01),
    Bits("CloudSGSerSwitch", 230, 1, 0x1E),
    Bits("ShieldColorSetFlag", 230, 1, 0x20),
    Bits("IntelligentAnalysis", 230, 1, 0x40),
    Bits("RemoteUpgradeMode", 230, 1, 0x80),
    Bits("CloudeSGType", 231, 1, 0x0F),
    Bits("CloudeStorageMode", 231, 1, 0x10),
    Bits("VBRFlag", 231, 1, 0x20),
    Bits("RemoteFtpUpgradeSupport", 231, 1, 0x40),
    Bits("MainStreamMutex", 231, 1, 0x80),
    Bits("NewAapterQTParamFlag", 232, 1, 0x01),
    Bits("PtzSupported", 232, 1, 0x02),
    Bits("PasswordSwitch", 232, 1, 0x0C),
    Bits("NvrFlag", 232, 1, 0x30),
    Bits("MaintainUserEnabled", 232, 1, 0x40),
    U8("MaxPOENum", 233),
    U8("UiType", 234),
    U8("ChipNum", 235),
    U32("ProtocolType", 236),
    U32("PageControl", 416),
    U8("PreviewNum", 430),
    U8("AnalogChNum", 245),
    Bits("GetAlarmChns", 247, 1, 0x04),
    Bits("NewEmailTest", 287, 1, 0x10),
    Bits("UserNameFlag", 287, 1, 0x20),
    Bits("eSATAEnabled", 247, 1, 0xF0),
    U8("RemoteSearchLogFlag", 286),
    Bits("hybirdDVRFlag", 244, 1, 0x0F),
    Bits("customProtolFlag", 244, 1, 0x20),
    Bits("showVersionFlag", 240, 1, 0x20),
    Bits("CoaxialFlag", 247, 1, 0x08),
    U8("DefualtStream", 431),
    U32("PageControl2", 432),
    Bits("HkDomeFlag", 287, 1, 0x02),
    U8("PirAreaMode", 461),
    U32("PreviewChannel_EX", 288).Array(8),
    U32("PlayBackChannel_EX", 320).Array(8),
    U32("BackupChannel_EX", 352).Array(8),
    U32("PtzControlChannel_Ex", 384).Array(8),
    Object("FishEye", 420, kFishEye),
    Object("autoFocus", 436, kAutoFocus),
    Bits("ZeroChFlag", 247, 1, 0x02),
    U32("ControlBit", 464),
    U32("ControlBit2", 500),
};

// Any entry added or removed must change this count too, so a careless edit to the table does not
// build silently.
static_assert(std::size(kDeviceInfoFields) == 108, "106 keys and 2 groups of 5");
// A field past the record stops the build here.
constexpr RecordTable kDeviceInfo = StructOf(kDeviceInfoFields, DADED_DEVICE_INFO_SIZE);

// The table reads by offset; the record struct must agree where it names
// the field.
#define KY_AT(member, offset) static_assert(offsetof(DeviceInfoRecord, member) == (offset), #member)
// Each line checks that the struct member the rest of the code uses lies at the same byte as the
// table's key. Offsets with no line here, such as 0 for LowType or 120 for UserSetRight, are
// covered only by StructOf's bound and the size check below.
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
// 424 is the FishEye group's base 420 plus the fishEyeflag offset 4.
KY_AT(fishEyeFlag, 424);
KY_AT(previewNum, 430);
KY_AT(defualtStream, 431);
KY_AT(pageControl2, 432);
// The autoFocus group's base: mixZoomPosition is its relative offset 0.
KY_AT(mixZoomPosition, 436);
// 448 is 436 plus 12, the maxFocusPosition offset in kAutoFocusFields.
KY_AT(maxFocusPosition, 448);
// 452 is 436 plus 16, the PTZVersion byte that sets the group's 17-byte size.
KY_AT(ptzVersion, 452);
KY_AT(pirAreaMode, 461);
KY_AT(controlBit, 464);
KY_AT(controlBit2, 500);
#undef KY_AT
// The struct has the same size that kDeviceInfo was bounded by. So the sizeof(info) bytes handed
// to FieldsToJson cover every field in the table.
static_assert(sizeof(DeviceInfoRecord) == DADED_DEVICE_INFO_SIZE);

}  // namespace

// Views the record as its sizeof(info) raw bytes and lets the table fill a fresh object, one key
// per entry, with the groups nested as objects of their own.
Json::Value DeviceInfoToJson(const DeviceInfoRecord& info) {
  Json::Value object(Json::objectValue);
  FieldsToJson(kDeviceInfo, std::span(reinterpret_cast<const uint8_t*>(&info), sizeof(info)),
               object);
  return object;
}
