// DaDed: the maker's device network SDK, as the control sees it.
//
// On this machine the library is our own simulation (simulated devices
// described by profile files, see platform/daded/profiles/README.md). This
// header is its whole public interface: plain C functions and plain records.
//
// Conventions
// - Results: non-zero is success, 0 is failure; a handle of 0 means none.
// - Every call other than DaDedInit fails until DaDedInit succeeded and after
//   DaDedRelease.
// - Records keep the maker's field order. Records that hold pointers are
//   native-sized here (4-byte pointers on the target, 8 on this machine), so
//   their sizes are pinned with DADED_BY_PTR(size with 4-byte pointers,
//   size with 8-byte pointers).
// - Threads: connection-status, device-message and stream callbacks run on
//   the library's own threads. No callback of a handle runs once its stop call
//   has returned: the stop waits for a callback in progress, except when it is
//   called from inside that very callback (then it returns at once and no
//   further callback follows). Query callbacks run inside the query call, on
//   the caller's thread.
#pragma once

#include <stddef.h>
#include <stdint.h>

#if defined(__GNUC__)
#define DADED_API __attribute__((visibility("default")))
#else
#define DADED_API
#endif

#define DADED_BY_PTR(size32, size64) (sizeof(void*) == 4 ? (size_t)(size32) : (size_t)(size64))

#ifdef __cplusplus
extern "C" {
#endif

typedef uint32_t DaDedHandle;

// ---- numbers the control passes or receives ------------------------------------
enum {
  // Connection status codes (connection-status callback). The system reacts to
  // 101, 2, 103-112, 125, 126 and 350; the simulation sends these:
  DADED_STATUS_LOGGED_IN = 101,
  DADED_STATUS_UNREACHABLE = 103,    // no device answers at that address and port
  DADED_STATUS_LOGIN_REFUSED = 104,  // user name or password refused

  DADED_CMD_REPORT_SUBSCRIBE = 890,  // DaDedSimpleCmd main command; sub command = report number
  DADED_REPORT_STATUS = 610,         // StatusReportRecord
  DADED_REPORT_CHANNELS = 611,       // one ChannelReportRecord per channel
  DADED_REPORT_ANALYTICS = 612,      // analytics reports (only with IntelligentAnalysis)
  DADED_REPORT_ANALYTICS_EXT = 613,

  DADED_DEFAULT_PARAM_MAGIC = 217,  // third argument of the default-value queries

  // Live stream types (DaDedPreviewStartInfo.streamType).
  DADED_STREAM_MAIN = 0,
  DADED_STREAM_SUB = 1,
  DADED_STREAM_MOBILE = 2,
  DADED_STREAM_ZERO_CHANNEL = 4,

  // Stream status codes (stream status callback). A live stream reports
  // 201 when it starts and 202 just before its first frame; a camera's
  // stream 203 when it was lost (it tries again by itself and reports 201
  // and 202 when the camera is back).
  DADED_STREAM_STATUS_CONNECTING = 201,
  DADED_STREAM_STATUS_PLAYING = 202,
  DADED_STREAM_STATUS_LOST = 203,

  // Record search kinds (DaDedRecordQueryInfo.kind, DaDedRecordQueryExInfo.kind).
  DADED_QUERY_DAY = 101,
  DADED_QUERY_MONTH = 102,

  // Download notices (download callback code; value as noted). A download
  // ends with exactly one of DONE and FAILED.
  DADED_DOWNLOAD_DONE = 290,      // the file is complete under its name
  DADED_DOWNLOAD_FAILED = 291,    // ended without a file
  DADED_DOWNLOAD_PROGRESS = 295,  // value: percent transferred, 0 to 100
  // The file cannot be created or written (value: the system's reason, an
  // errno value, 0 when unknown); FAILED follows.
  DADED_DOWNLOAD_WRITE_ERROR = 306,
  DADED_DOWNLOAD_DEVICE_LOST = 307,  // the device went away; FAILED follows
  DADED_DOWNLOAD_STALLED = 360       // no data from the device for a while; it may go on
};

// Device class: bits 8 to 11 of DeviceInfoRecord.highType.
#define DADED_DEVICE_CLASS(highType) ((int)(((highType) >> 8) & 0xFu))

// ---- shared small records --------------------------------------------------------
typedef struct DaDedSdkTime {
  uint16_t year;
  uint8_t month;
  uint8_t day;
  uint8_t hour;
  uint8_t minute;
  uint8_t second;
  uint8_t reserved;
} DaDedSdkTime;

// Channels 0-255: channel c is bit c % 8 of bits[c / 8].
typedef struct DaDedChannelMask {
  uint32_t size;  // 36
  uint8_t bits[32];
} DaDedChannelMask;

// ---- callbacks ---------------------------------------------------------------------
typedef void (*DaDedConnectStatusCallback)(int code, void* user);
// type: message number in the low 16 bits; data valid only during the call.
typedef int (*DaDedMessageCallback)(int type, const void* data, unsigned int length, void* user);
// Live and record data. Record play: return 0 to have the frame offered again.
typedef int (*DaDedStreamDataCallback)(const void* data, unsigned int length, void* user);
typedef void (*DaDedStreamStatusCallback)(int code, void* user);
// Record search: one record per hit; the day search ends with a null record.
typedef void (*DaDedRecordFoundCallback)(const void* record, void* user);
typedef int (*DaDedDownloadCallback)(int code, int value, int reserved, void* user);
typedef void (*DaDedTalkDataCallback)(const void* data, unsigned int length, void* user);
// Parameter records (item and block callbacks, temporary queries).
typedef void (*DaDedParamCallback)(const void* record, void* user);
typedef void (*DaDedLogCallback)(const void* block, unsigned int size, void* user);
typedef void (*DaDedRemoteTestCallback)(int code, const void* data, unsigned int size, void* user);
// value: a number, or for some codes a pointer to a record valid during the call.
typedef void (*DaDedUpgradeCallback)(int code, intptr_t value, void* user);

// ---- connection start ----------------------------------------------------------------
typedef struct DaDedConnectionStartInfo {
  const char* address;  // IPv4/IPv6 address, domain name or cloud ID
  uint32_t port;        // 0 for the cloud kinds 1 and 3
  const char* userName;
  const char* password;  // plain
  uint32_t reserved16;
  uint32_t reserved20;
  void* user;                  // user value of both callbacks
  uint32_t messageCallbackOn;  // 1
  DaDedMessageCallback messageCallback;
  uint32_t statusCallbackOn;  // 1
  DaDedConnectStatusCallback statusCallback;
  uint32_t kind;           // connection kind, 0 = direct
  const char* serverHost;  // relay or DDNS host, or null
  uint8_t lan;
  uint8_t reserved53;
  uint8_t clientType;
  uint8_t reserved55;
} DaDedConnectionStartInfo;

enum { DADED_PASSWORD_BLOCK_SIZE = 516 };

typedef struct DaDedPasswordBlock {
  uint32_t size;       // 516
  char password[256];  // plain, zero after the characters
  uint8_t reserved[256];
} DaDedPasswordBlock;

typedef struct DaDedSavePasswordStartInfo {
  const char* address;
  uint32_t port;
  uint32_t kind;
  const char* serverHost;
  void* user;
  DaDedConnectStatusCallback statusCallback;
  const DaDedPasswordBlock* passwordBlock;
  uint32_t passwordBlockSize;  // 516
  uint32_t reserved;
} DaDedSavePasswordStartInfo;

// ---- device information ------------------------------------------------------------------
// Bit bytes: see the DADED_INFO_* masks below.
typedef struct DaDedDeviceInfoRecord {
  uint32_t lowType;
  uint32_t highType;  // bits 8-11: device class
  char devVer[36];
  char deviceName[36];
  char macAddr[36];
  uint32_t deviceId;  // the device's own number
  uint32_t userSetRight;
  uint32_t previewChannel;
  uint32_t playBackChannel;
  uint32_t backupChannel;
  uint32_t ptzControlChannel;
  uint8_t userPreview;
  uint8_t userPlayBack;
  uint8_t userBackup;
  uint8_t userPtzControl;
  uint8_t reserved144[16];
  uint32_t userKey;
  uint16_t totalFps;
  uint8_t channelNum;
  uint8_t videoFormat;
  uint8_t alarmInNum;
  uint8_t alarmOutNum;
  uint8_t aiAnalyzeCap;
  uint8_t aiAnalyzeChannels;
  uint8_t serialNum;
  uint8_t isAdmin;
  uint8_t audioNum;
  uint8_t resolutioFrameFix;
  uint8_t previewOff;
  uint8_t videoCoverNum;
  uint8_t supportSpot;
  uint8_t subStreamMin;
  uint8_t subStreamMax;
  uint8_t platformSupport;
  uint16_t chnInfoSize;
  uint8_t subStreamRestrict;
  uint8_t dualtalkShowTag;
  uint8_t routerShowTag;
  uint8_t lanShowTag;
  uint32_t platFormShowTag;
  char productName[24];
  uint32_t platFormSwitch;
  uint8_t videoActivateSwitch;
  uint8_t motionMode;
  uint8_t resolutionMode;
  uint8_t hidePhonePage;
  uint8_t upgradeType;
  uint8_t elecLockFlag;
  uint16_t totalFps960;
  uint8_t flags228;
  uint8_t flags229;
  uint8_t flags230;
  uint8_t flags231;
  uint8_t flags232;
  uint8_t maxPoeNum;
  uint8_t uiType;
  uint8_t chipNum;
  uint32_t protocolType;
  uint8_t flags240;
  uint8_t reserved241[3];
  uint8_t flags244;
  uint8_t analogChNum;
  // Record-play speed control of the device (DaDedReqRecordPlayCtrol): 0
  // none, 1 on/off fast-play stream, 2 levelled. Not part of the login reply.
  uint8_t recordSpeedCtrl;
  uint8_t flags247;
  uint8_t reserved248[38];
  uint8_t remoteSearchLogFlag;
  uint8_t flags287;
  uint32_t previewChannelEx[8];
  uint32_t playBackChannelEx[8];
  uint32_t backupChannelEx[8];
  uint32_t ptzControlChannelEx[8];
  uint32_t pageControl;
  uint8_t isFishEye;
  uint8_t isSupportHardDec;
  uint8_t curShowMode;
  uint8_t curStreamNum;
  uint8_t fishEyeFlag;
  uint8_t reserved425[5];
  uint8_t previewNum;
  uint8_t defualtStream;
  uint32_t pageControl2;
  uint32_t mixZoomPosition;
  uint32_t maxZoomPosition;
  uint32_t mixFocusPosition;
  uint32_t maxFocusPosition;
  uint8_t ptzVersion;
  uint8_t reserved453[8];
  uint8_t pirAreaMode;
  uint8_t reserved462[2];
  uint32_t controlBit;
  uint8_t reserved468[32];
  uint32_t controlBit2;
  uint8_t reserved504[728];
} DaDedDeviceInfoRecord;

enum {
  DADED_DEVICE_INFO_SIZE = 1232,
  DADED_INFO_230_INTELLIGENT_ANALYSIS = 0x40,  // flags230 bit 6
  DADED_INFO_247_ZERO_CH = 0x02,               // flags247 bit 1
  DADED_INFO_247_GET_ALARM_CHNS = 0x04         // flags247 bit 2
};

// ---- commands, PTZ, talk --------------------------------------------------------------------
// Report subscription: {890, report number, null, 0}.
typedef struct DaDedSimpleCmdRequest {
  uint32_t mainCmd;
  uint32_t subCmd;
  const void* payload;  // command-specific data, or null
  uint32_t payloadLength;
} DaDedSimpleCmdRequest;

typedef struct DaDedPtzInfo {
  int32_t channel;
  uint32_t param[10];  // PTZ type 52 (preset read-back) answers in param[0]
  uint32_t ptzType;
  uint32_t loginHandle;
} DaDedPtzInfo;

typedef struct DaDedTalkStartInfo {
  DaDedTalkDataCallback dataCallback;  // device audio
  void* user;
  uint8_t reserved[44];
} DaDedTalkStartInfo;

// ---- live and record streams -------------------------------------------------------------------
typedef struct DaDedPreviewStartInfo {
  uint32_t channel;
  uint8_t streamType;  // 0 main, 1 sub, 2 mobile, 4 zero channel
  uint8_t reserved5[3];
  uint32_t reserved8;
  uint32_t autoReconnect;
  DaDedStreamDataCallback dataCallback;
  void* user;
  uint32_t reserved24;
  uint32_t reserved28;
  DaDedStreamStatusCallback statusCallback;
} DaDedPreviewStartInfo;

typedef struct DaDedRecordPlayStartInfo {
  uint32_t channel;
  uint32_t recordTypeMask;
  DaDedSdkTime begin;
  DaDedSdkTime end;
  DaDedStreamDataCallback dataCallback;
  DaDedStreamStatusCallback statusCallback;
  void* user;
  uint8_t reserved36[8];
  uint8_t streamType;
  uint8_t reserved45[15];
} DaDedRecordPlayStartInfo;

typedef struct DaDedRepositionRequest {
  DaDedSdkTime begin;
  DaDedSdkTime end;
} DaDedRepositionRequest;

// ---- record search and download
// ---------------------------------------------------------------------
typedef struct DaDedRecordSegment {
  uint32_t first;
  DaDedSdkTime begin;
  DaDedSdkTime end;
  uint32_t recordType;
  uint32_t size;
} DaDedRecordSegment;

// Month search (kind 102): one callback per day holding recordings.
typedef struct DaDedRecordQueryInfo {
  uint32_t kind;
  uint32_t channel;  // 0xFFFFFFFF: all
  DaDedSdkTime begin;
  DaDedSdkTime end;
  uint32_t recordTypeMask;
  uint8_t reserved28[40];
  uint32_t reserved68;
  DaDedRecordFoundCallback callback;
  void* user;
} DaDedRecordQueryInfo;

// Day search of one channel (kind 101): one callback per segment, then null.
typedef struct DaDedRecordQueryExInfo {
  uint32_t kind;
  uint32_t channel;
  DaDedSdkTime begin;
  DaDedSdkTime end;
  uint32_t recordTypeMask;
  uint8_t reserved28[40];
  DaDedRecordFoundCallback callback;
  uint32_t reserved72;
  void* user;
  uint8_t streamType;
  uint8_t reserved81[15];
} DaDedRecordQueryExInfo;

typedef struct DaDedDownloadFileBlock {
  char path[260];      // ANSI, zero-terminated
  uint32_t one;        // 1
  char password[320];  // zero-terminated
} DaDedDownloadFileBlock;

// The library copies the request, the segment and the file block before the
// start call returns.
typedef struct DaDedDownloadStartInfo {
  uint32_t channel;
  const DaDedRecordSegment* segment;
  const DaDedDownloadFileBlock* fileBlock;
  uint32_t one;  // 1
  uint8_t reserved16;
  uint8_t streamType;
  uint8_t reserved18[258];
  DaDedDownloadCallback callback;
  void* user;
} DaDedDownloadStartInfo;

// ---- parameters
// ------------------------------------------------------------------------------------------ Every
// parameter record begins with its own 32-bit size.
typedef struct DaDedQueryParamRequest {
  int32_t type;
  const void* channelMask;  // a DaDedChannelMask (block-only types: the block buffer)
  int32_t blockSize;
  DaDedParamCallback blockCallback;
  int32_t itemSize;
  DaDedParamCallback itemCallback;
  void* user;
  int32_t reserved;
} DaDedQueryParamRequest;

typedef struct DaDedQueryParamExRequest {
  int32_t type;
  const void* channelMask;  // null
  void* blockBuffer;
  int32_t blockSize;
  void* itemBuffer;
  int32_t itemSize;
  int32_t itemCount;
  int32_t reserved;
} DaDedQueryParamExRequest;

typedef struct DaDedSetParamRequest {
  int32_t type;
  const void* block;
  const void* items;  // contiguous item records
  int32_t itemCount;
  int32_t reserved;
} DaDedSetParamRequest;

typedef struct DaDedTemporaryQueryRequest {
  uint32_t type;
  uint32_t reserved4;
  const void* input;
  uint8_t reserved12[8];
  uint32_t inputSize;
  uint32_t reserved24;
  uint32_t itemSize;
  DaDedParamCallback itemCallback;
  void* user;
} DaDedTemporaryQueryRequest;

// Times stored in reverse order: pad, second, minute, hour, day, month, year.
typedef struct DaDedLogTime {
  uint8_t reserved;
  uint8_t second;
  uint8_t minute;
  uint8_t hour;
  uint8_t day;
  uint8_t month;
  uint16_t year;
} DaDedLogTime;

typedef struct DaDedLogSearchCondition {
  DaDedLogTime start;
  DaDedLogTime end;
  uint32_t mainType;
  uint16_t subType;
  uint8_t reserved22[2];
} DaDedLogSearchCondition;

// The callback receives one block: u32 count, u32 entry size, then the entries.
typedef struct DaDedLogQueryRequest {
  const DaDedLogSearchCondition* condition;
  void* user;
  DaDedLogCallback callback;
} DaDedLogQueryRequest;

// ---- remote tests and upgrade
// ----------------------------------------------------------------------------------
typedef struct DaDedRemoteTestCommand {
  uint16_t code;
  uint16_t reserved2;
  const void* data;
  uint32_t dataSize;
  void* user;
  DaDedRemoteTestCallback callback;
  uint32_t timeoutMs;
} DaDedRemoteTestCommand;

typedef struct DaDedRemoteUpgradeCommand {
  const char* filePath;  // UTF-8
  DaDedUpgradeCallback callback;
  void* user;
  uint32_t upgradeType;
  uint32_t channelMask;
  uint32_t timeSleep;
  uint8_t reserved[68];
} DaDedRemoteUpgradeCommand;

// ---- device reports (message callback)
// ------------------------------------------------------------------------------
typedef struct DaDedStatusReportRecord {  // 610
  DaDedSdkTime alarmTime;
  uint32_t recordEnable;
  uint32_t recordStatus;
  uint32_t motionEnable;
  uint32_t motionStatus;
  uint32_t ioEnable;
  uint32_t ioStatus;
  uint32_t vLossStatus;
  uint8_t hddStatus[8];
  uint8_t reserved44[256];
  uint8_t recordAllStatus[32];
  uint8_t ftpNewVersFlag;
  uint8_t reserved333[2];
  uint8_t zeroChSwitch;
  uint32_t audioStatus;
  uint32_t reserved340;
  uint32_t intelligentChnStatus;
  uint32_t intelligentChnStatusExt[6];
  uint32_t intelligentStatus;
  uint32_t cameraCoverSwitch;
  uint32_t cameraCoverState;
  uint32_t motionStatusExt[8];
  uint32_t ioStatusExt[8];
  uint8_t recordAllStatusExt[8][32];
  uint32_t pirStatusExt[8];
  uint32_t smokeStatusExt[8];
  uint8_t pageIntelligentChn[128];
  uint8_t inputNum[256];
  uint8_t outputNum[256];
  uint32_t pirEnable;
  uint32_t pirStatus;
  uint8_t reserved1416[512];
} DaDedStatusReportRecord;

typedef struct DaDedChannelReportRecord {  // 611, one per channel
  uint32_t size;                           // 312; the report's stride
  uint32_t reserved4;
  uint32_t devTypeL;
  uint32_t devTypeH;
  char curChnName[20];
  int8_t curChnState;
  int8_t recState;
  int8_t curRecType;
  int8_t mdState;
  int8_t ioState;
  int8_t vLossState;
  int8_t hddState;
  int8_t mdSchedule;
  int8_t alarmSchedule;
  uint8_t channelNum;
  uint8_t ipcDevTypeFlag;
  uint8_t reserved47;
  uint32_t protocolType;
  uint32_t abilities;
  uint8_t reserved56[128];
  int8_t chnMode;
  uint8_t reserved185[127];
} DaDedChannelReportRecord;

// Alarm reports (187, 191, 192, 215, 216, 218, 251, 272), 189, 190, 259.
typedef struct DaDedAlarmReportRecord {
  uint32_t channel;  // 189, 259: mask of channels 0-31
  int32_t status;    // 189: state bits of channels 0-31
  DaDedSdkTime alarmTime;
  int8_t recState;
  int8_t curRecType;
  int8_t schedule;
  int8_t recEnable;
  uint32_t protocolType;
  uint32_t abilities;
  uint32_t channelMaskExt[8];  // channels 32 and up
  uint32_t stateExt[8];
  uint32_t ipcDevTypeFlag;
  uint8_t msgValidFlagIpcWeb;
  uint8_t inputNum;
  uint8_t outputNum;
  uint8_t boxFlags;  // bit 0 enable, bit 1 display
  uint32_t alarmType;
  uint8_t reserved104[448];
  uint8_t chnMode;
  uint8_t reserved553[63];
} DaDedAlarmReportRecord;

typedef struct DaDedAlarmReportShortRecord {
  uint32_t channel;
  int32_t status;
  DaDedSdkTime alarmTime;
  uint32_t protocolType;
  uint32_t abilities;
  uint32_t alarmType;
  uint8_t ipcDevTypeFlag;
  uint8_t msgValidFlagIpcWeb;
  uint8_t reserved30[2];
} DaDedAlarmReportShortRecord;

typedef struct DaDedTimeReportRecord {  // 113
  uint32_t reserved0;
  int32_t times;
  uint16_t year;
  uint8_t month;
  uint8_t day;
  uint8_t hour;
  uint8_t minute;
  uint8_t second;
  uint8_t reserved15[513];
} DaDedTimeReportRecord;

typedef struct DaDedPosReportRecord {  // 203
  uint8_t pos;
  uint8_t status;
  uint8_t reserved[2];
} DaDedPosReportRecord;

typedef struct DaDedRecStateReportRecord {  // 207
  uint32_t channel;
  uint32_t status;
  DaDedSdkTime alarmTime;
  int8_t recState;
  uint8_t reserved17[3];
} DaDedRecStateReportRecord;

typedef struct DaDedRecordReportRecord {  // 212
  uint32_t type;
  DaDedSdkTime alarmTime;
  uint32_t channelNum;
  uint8_t recordStatus;
  uint8_t reserved17[3];
  uint32_t allChanRecState;
  uint8_t reserved24[8];
} DaDedRecordReportRecord;

typedef struct DaDedDiskReportRecord {  // 213
  uint8_t hddStatus;
  uint8_t reserved1[3];
  char hddSn[32];
  DaDedSdkTime alarmTime;
} DaDedDiskReportRecord;

typedef struct DaDedStreamReportRecord {  // 252
  uint8_t reserved0[2];
  uint8_t curStreamNum;
  uint8_t reserved3[13];
} DaDedStreamReportRecord;

typedef struct DaDedZoomFocusReportRecord {  // 253
  uint32_t reserved0;
  uint32_t channelMask;
  uint32_t curZoomValue;
  uint32_t zoomStep;
  uint32_t curFocusValue;
  uint32_t focusStep;
  uint8_t autoFocusState;
  uint8_t reserved25[31];
} DaDedZoomFocusReportRecord;

typedef struct DaDedLiveControlReportRecord {  // 258
  uint32_t reserved0;
  uint32_t chn;
  uint8_t floodLightMode;
  uint8_t floodLightValue;
  uint8_t audioAlarmSwitch;
  uint8_t flashLight;
  uint8_t lineOutVolume;
  uint8_t reserved13[59];
} DaDedLiveControlReportRecord;

// ---- functions
// ------------------------------------------------------------------------------------------
DADED_API int DaDedInit(void);
DADED_API int DaDedRelease(void);  // stops every open handle first
DADED_API int DaDedSetEncription(int enable);

// Connections: the handle comes back at once; the outcome arrives on the
// status callback (101 logged in, or a logged-out code).
DADED_API DaDedHandle DaDedConnectionStartEx(const DaDedConnectionStartInfo* info);
DADED_API DaDedHandle DaDedStartSavePasword(const DaDedSavePasswordStartInfo* info);
DADED_API int DaDedConnectionStop(DaDedHandle* login);  // zeroes *login
DADED_API int DaDedGetDevInfo(DaDedHandle login, DaDedDeviceInfoRecord* info, unsigned int size);
DADED_API int DaDedSimpleCmd(DaDedHandle login, const DaDedSimpleCmdRequest* cmd);

DADED_API int DaDedPTZControl(DaDedHandle login, unsigned int ptzType, DaDedPtzInfo* info);

DADED_API DaDedHandle DaDedStartDualtalk(DaDedHandle login, const DaDedTalkStartInfo* info);
DADED_API int DaDedSendDualtalkData(DaDedHandle talk, const char* data, unsigned int length);
DADED_API int DaDedStopDualtalk(DaDedHandle* talk);

// Live streams: frames in the format of platform/sim/sim_frame.h on the
// stream's own thread. The start fails (0) unless the connection is logged
// in and the device has that channel and stream type. Stopping the
// connection, or DaDedRelease, stops its streams.
DADED_API DaDedHandle DaDedStartPreview(DaDedHandle login, const DaDedPreviewStartInfo* info);
DADED_API int DaDedStopPreview(DaDedHandle login,
                               DaDedHandle* preview);  // zeroes *preview when stopped
// Bits per second over the last second of frames delivered (the configured
// rate until a whole second was delivered); 0 before the first frame.
DADED_API uint64_t DaDedGetPreviewBitRate(DaDedHandle login, DaDedHandle preview);

// Record play: the recorded frames of one channel from the begin time to the
// end time (sim_frame.h format; record-type mask applied, gaps skipped), then
// one end-of-stream header (DADED_SIM_END_MAGIC). Status 201 at the start and
// 202 before the first frame. A frame the data callback answers 0 is kept
// and offered again (DaDedReqRecordData asks for it at once). The start
// fails (0) unless the connection is logged in, the channel exists and the
// times are real. Stopping the connection, or DaDedRelease, stops the play.
DADED_API DaDedHandle DaDedStartRecordPlayEx(DaDedHandle login,
                                             const DaDedRecordPlayStartInfo* info);
DADED_API int DaDedStopRecordPlay(DaDedHandle* recordPlay);  // zeroes *recordPlay when stopped
DADED_API int DaDedReqRecordData(DaDedHandle recordPlay);
// Moves the play to request->begin (up to request->end) and holds it until
// DaDedReplayRecordData; returns once no data callback of the old position
// can still run.
DADED_API int DaDedReposRecordData(DaDedHandle recordPlay, const DaDedRepositionRequest* request);
DADED_API int DaDedReplayRecordData(DaDedHandle recordPlay);
// speed 0: every frame; above 0 (the fast-play stream; levels 1, 2, 4 and 5
// of a levelled device, 1 of an on/off one): key frames only, one per
// recorded second. The device's kind of control is
// DaDedDeviceInfoRecord.recordSpeedCtrl (offset 246).
DADED_API int DaDedReqRecordPlayCtrol(DaDedHandle recordPlay, int speed);

// Record search: 1 when accepted, then the answer comes on the login's search
// thread, searches answered one after another in the order they were made.
// Month search (kind 102): one DaDedRecordSegment per day holding matching
// recordings (begin of its first and end of its last segment, types ORed,
// sizes added), no end marker. Day search (kind 101): one segment per
// recorded segment of the channel that matches the mask and overlaps the
// times, then a null record. first = the channel; size = bytes on the disk.
DADED_API int DaDedAsyncQueryRecord(DaDedHandle login, const DaDedRecordQueryInfo* query);
DADED_API int DaDedAsyncQueryRecordEx(DaDedHandle login, const DaDedRecordQueryExInfo* query);
// Download of a segment into the file block's path (".avi": AVI, ".mp4": MP4,
// anything else: a bare MPEG-4 stream), written as "<path>.part" and renamed
// when complete; notices DADED_DOWNLOAD_* through the callback on the
// download's own thread. The password of the file block is not checked.
DADED_API DaDedHandle DaDedStartNewDownloadRecordEx(DaDedHandle login,
                                                    const DaDedDownloadStartInfo* info);
// Stops without a callback after it returns; the unfinished file goes.
DADED_API int DaDedStopDownloadRecord(DaDedHandle* download);

DADED_API int DaDedQueryParam(DaDedHandle login, const DaDedQueryParamRequest* request);
DADED_API int DaDedQueryDefaultParam(DaDedHandle login, const DaDedQueryParamRequest* request,
                                     int magic);
DADED_API int DaDedQueryParamEx(DaDedHandle login, const DaDedQueryParamExRequest* request);
DADED_API int DaDedQueryDefaultParamEx(DaDedHandle login, const DaDedQueryParamExRequest* request,
                                       int magic);
DADED_API int DaDedSetParam(DaDedHandle login, const DaDedSetParamRequest* request);
DADED_API int DaDedQueryTemporaryParam(DaDedHandle login,
                                       const DaDedTemporaryQueryRequest* request);
DADED_API int DaDedQueryLog(DaDedHandle login, const DaDedLogQueryRequest* request);

DADED_API int DaDedRemoteTest(DaDedHandle login, const DaDedRemoteTestCommand* command);
DADED_API DaDedHandle DaDedRemoteTestEx(DaDedHandle login, const DaDedRemoteTestCommand* command);
DADED_API int DaDedRemoteTestStopEx(DaDedHandle login, const DaDedRemoteTestCommand* command,
                                    DaDedHandle test);
DADED_API DaDedHandle DaDedStartRemoteUpgradeEx(DaDedHandle login,
                                                const DaDedRemoteUpgradeCommand* command);
DADED_API int DaDedStopRemoteUpgrade(DaDedHandle* upgrade);

#ifdef __cplusplus
}  // extern "C"
#endif

// ---- layout pins
// ------------------------------------------------------------------------------------------
#ifdef __cplusplus
#define DADED_STATIC_ASSERT static_assert
#else
#define DADED_STATIC_ASSERT _Static_assert
#endif

DADED_STATIC_ASSERT(sizeof(DaDedSdkTime) == 8, "SdkTime");
DADED_STATIC_ASSERT(sizeof(DaDedChannelMask) == 36, "ChannelMask");

DADED_STATIC_ASSERT(sizeof(DaDedConnectionStartInfo) == DADED_BY_PTR(56, 104), "start info");
DADED_STATIC_ASSERT(offsetof(DaDedConnectionStartInfo, user) == DADED_BY_PTR(24, 40), "start info");
DADED_STATIC_ASSERT(offsetof(DaDedConnectionStartInfo, statusCallback) == DADED_BY_PTR(40, 72),
                    "start info");
DADED_STATIC_ASSERT(offsetof(DaDedConnectionStartInfo, lan) == DADED_BY_PTR(52, 96), "start info");
DADED_STATIC_ASSERT(offsetof(DaDedConnectionStartInfo, clientType) == DADED_BY_PTR(54, 98),
                    "start info");
DADED_STATIC_ASSERT(sizeof(DaDedPasswordBlock) == DADED_PASSWORD_BLOCK_SIZE, "password block");
DADED_STATIC_ASSERT(sizeof(DaDedSavePasswordStartInfo) == DADED_BY_PTR(36, 56),
                    "save-password info");
DADED_STATIC_ASSERT(offsetof(DaDedSavePasswordStartInfo, passwordBlockSize) == DADED_BY_PTR(28, 48),
                    "save-password info");

DADED_STATIC_ASSERT(sizeof(DaDedDeviceInfoRecord) == DADED_DEVICE_INFO_SIZE, "device info");
DADED_STATIC_ASSERT(offsetof(DaDedDeviceInfoRecord, deviceId) == 116, "device info");
DADED_STATIC_ASSERT(offsetof(DaDedDeviceInfoRecord, userKey) == 160, "device info");
DADED_STATIC_ASSERT(offsetof(DaDedDeviceInfoRecord, channelNum) == 166, "device info");
DADED_STATIC_ASSERT(offsetof(DaDedDeviceInfoRecord, chnInfoSize) == 182, "device info");
DADED_STATIC_ASSERT(offsetof(DaDedDeviceInfoRecord, productName) == 192, "device info");
DADED_STATIC_ASSERT(offsetof(DaDedDeviceInfoRecord, totalFps960) == 226, "device info");
DADED_STATIC_ASSERT(offsetof(DaDedDeviceInfoRecord, flags230) == 230, "device info");
DADED_STATIC_ASSERT(offsetof(DaDedDeviceInfoRecord, uiType) == 234, "device info");
DADED_STATIC_ASSERT(offsetof(DaDedDeviceInfoRecord, protocolType) == 236, "device info");
DADED_STATIC_ASSERT(offsetof(DaDedDeviceInfoRecord, analogChNum) == 245, "device info");
DADED_STATIC_ASSERT(offsetof(DaDedDeviceInfoRecord, recordSpeedCtrl) == 246, "device info");
DADED_STATIC_ASSERT(offsetof(DaDedDeviceInfoRecord, flags247) == 247, "device info");
DADED_STATIC_ASSERT(offsetof(DaDedDeviceInfoRecord, remoteSearchLogFlag) == 286, "device info");
DADED_STATIC_ASSERT(offsetof(DaDedDeviceInfoRecord, previewChannelEx) == 288, "device info");
DADED_STATIC_ASSERT(offsetof(DaDedDeviceInfoRecord, ptzControlChannelEx) == 384, "device info");
DADED_STATIC_ASSERT(offsetof(DaDedDeviceInfoRecord, pageControl) == 416, "device info");
DADED_STATIC_ASSERT(offsetof(DaDedDeviceInfoRecord, previewNum) == 430, "device info");
DADED_STATIC_ASSERT(offsetof(DaDedDeviceInfoRecord, pageControl2) == 432, "device info");
DADED_STATIC_ASSERT(offsetof(DaDedDeviceInfoRecord, ptzVersion) == 452, "device info");
DADED_STATIC_ASSERT(offsetof(DaDedDeviceInfoRecord, pirAreaMode) == 461, "device info");
DADED_STATIC_ASSERT(offsetof(DaDedDeviceInfoRecord, controlBit) == 464, "device info");
DADED_STATIC_ASSERT(offsetof(DaDedDeviceInfoRecord, controlBit2) == 500, "device info");

DADED_STATIC_ASSERT(sizeof(DaDedSimpleCmdRequest) == DADED_BY_PTR(16, 24), "simple command");
DADED_STATIC_ASSERT(sizeof(DaDedPtzInfo) == 52, "PTZ info");
DADED_STATIC_ASSERT(offsetof(DaDedPtzInfo, ptzType) == 44, "PTZ info");
DADED_STATIC_ASSERT(sizeof(DaDedTalkStartInfo) == DADED_BY_PTR(52, 64), "talk start");

DADED_STATIC_ASSERT(sizeof(DaDedPreviewStartInfo) == DADED_BY_PTR(36, 48), "preview start");
DADED_STATIC_ASSERT(offsetof(DaDedPreviewStartInfo, autoReconnect) == 12, "preview start");
DADED_STATIC_ASSERT(offsetof(DaDedPreviewStartInfo, statusCallback) == DADED_BY_PTR(32, 40),
                    "preview start");
DADED_STATIC_ASSERT(sizeof(DaDedRecordPlayStartInfo) == DADED_BY_PTR(60, 72), "record play start");
DADED_STATIC_ASSERT(offsetof(DaDedRecordPlayStartInfo, end) == 16, "record play start");
DADED_STATIC_ASSERT(offsetof(DaDedRecordPlayStartInfo, streamType) == DADED_BY_PTR(44, 56),
                    "record play start");
DADED_STATIC_ASSERT(sizeof(DaDedRepositionRequest) == 16, "reposition");

DADED_STATIC_ASSERT(sizeof(DaDedRecordSegment) == 28, "record segment");
DADED_STATIC_ASSERT(offsetof(DaDedRecordSegment, recordType) == 20, "record segment");
DADED_STATIC_ASSERT(sizeof(DaDedRecordQueryInfo) == DADED_BY_PTR(80, 88), "month search");
DADED_STATIC_ASSERT(offsetof(DaDedRecordQueryInfo, callback) == 72, "month search");
DADED_STATIC_ASSERT(sizeof(DaDedRecordQueryExInfo) == DADED_BY_PTR(96, 112), "day search");
DADED_STATIC_ASSERT(offsetof(DaDedRecordQueryExInfo, streamType) == DADED_BY_PTR(80, 96),
                    "day search");
DADED_STATIC_ASSERT(sizeof(DaDedDownloadFileBlock) == 584, "download file block");
DADED_STATIC_ASSERT(sizeof(DaDedDownloadStartInfo) == DADED_BY_PTR(284, 304), "download start");
DADED_STATIC_ASSERT(offsetof(DaDedDownloadStartInfo, callback) == DADED_BY_PTR(276, 288),
                    "download start");

DADED_STATIC_ASSERT(sizeof(DaDedQueryParamRequest) == DADED_BY_PTR(32, 64), "query request");
DADED_STATIC_ASSERT(offsetof(DaDedQueryParamRequest, itemCallback) == DADED_BY_PTR(20, 40),
                    "query request");
DADED_STATIC_ASSERT(sizeof(DaDedQueryParamExRequest) == DADED_BY_PTR(32, 56), "query-ex request");
DADED_STATIC_ASSERT(offsetof(DaDedQueryParamExRequest, itemCount) == DADED_BY_PTR(24, 44),
                    "query-ex request");
DADED_STATIC_ASSERT(sizeof(DaDedSetParamRequest) == DADED_BY_PTR(20, 32), "set request");
DADED_STATIC_ASSERT(offsetof(DaDedSetParamRequest, itemCount) == DADED_BY_PTR(12, 24),
                    "set request");
DADED_STATIC_ASSERT(sizeof(DaDedTemporaryQueryRequest) == DADED_BY_PTR(40, 56), "temporary query");
DADED_STATIC_ASSERT(offsetof(DaDedTemporaryQueryRequest, itemSize) == DADED_BY_PTR(28, 32),
                    "temporary query");
DADED_STATIC_ASSERT(sizeof(DaDedLogSearchCondition) == 24, "log condition");
DADED_STATIC_ASSERT(offsetof(DaDedLogSearchCondition, mainType) == 16, "log condition");
DADED_STATIC_ASSERT(sizeof(DaDedLogQueryRequest) == 3 * sizeof(void*), "log query");

DADED_STATIC_ASSERT(sizeof(DaDedRemoteTestCommand) == DADED_BY_PTR(24, 48), "remote test");
DADED_STATIC_ASSERT(offsetof(DaDedRemoteTestCommand, timeoutMs) == DADED_BY_PTR(20, 40),
                    "remote test");
DADED_STATIC_ASSERT(sizeof(DaDedRemoteUpgradeCommand) == DADED_BY_PTR(92, 104), "remote upgrade");
DADED_STATIC_ASSERT(offsetof(DaDedRemoteUpgradeCommand, upgradeType) == DADED_BY_PTR(12, 24),
                    "remote upgrade");

DADED_STATIC_ASSERT(sizeof(DaDedStatusReportRecord) == 1928, "status report");
DADED_STATIC_ASSERT(offsetof(DaDedStatusReportRecord, recordAllStatus) == 300, "status report");
DADED_STATIC_ASSERT(offsetof(DaDedStatusReportRecord, ftpNewVersFlag) == 332, "status report");
DADED_STATIC_ASSERT(offsetof(DaDedStatusReportRecord, zeroChSwitch) == 335, "status report");
DADED_STATIC_ASSERT(offsetof(DaDedStatusReportRecord, intelligentChnStatus) == 344,
                    "status report");
DADED_STATIC_ASSERT(offsetof(DaDedStatusReportRecord, intelligentStatus) == 372, "status report");
DADED_STATIC_ASSERT(offsetof(DaDedStatusReportRecord, motionStatusExt) == 384, "status report");
DADED_STATIC_ASSERT(offsetof(DaDedStatusReportRecord, recordAllStatusExt) == 448, "status report");
DADED_STATIC_ASSERT(offsetof(DaDedStatusReportRecord, pirStatusExt) == 704, "status report");
DADED_STATIC_ASSERT(offsetof(DaDedStatusReportRecord, pageIntelligentChn) == 768, "status report");
DADED_STATIC_ASSERT(offsetof(DaDedStatusReportRecord, outputNum) == 1152, "status report");
DADED_STATIC_ASSERT(offsetof(DaDedStatusReportRecord, pirEnable) == 1408, "status report");
DADED_STATIC_ASSERT(sizeof(DaDedChannelReportRecord) == 312, "channel report");
DADED_STATIC_ASSERT(offsetof(DaDedChannelReportRecord, curChnName) == 16, "channel report");
DADED_STATIC_ASSERT(offsetof(DaDedChannelReportRecord, channelNum) == 45, "channel report");
DADED_STATIC_ASSERT(offsetof(DaDedChannelReportRecord, abilities) == 52, "channel report");
DADED_STATIC_ASSERT(offsetof(DaDedChannelReportRecord, chnMode) == 184, "channel report");
DADED_STATIC_ASSERT(sizeof(DaDedAlarmReportRecord) == 616, "alarm report");
DADED_STATIC_ASSERT(offsetof(DaDedAlarmReportRecord, channelMaskExt) == 28, "alarm report");
DADED_STATIC_ASSERT(offsetof(DaDedAlarmReportRecord, stateExt) == 60, "alarm report");
DADED_STATIC_ASSERT(offsetof(DaDedAlarmReportRecord, ipcDevTypeFlag) == 92, "alarm report");
DADED_STATIC_ASSERT(offsetof(DaDedAlarmReportRecord, alarmType) == 100, "alarm report");
DADED_STATIC_ASSERT(offsetof(DaDedAlarmReportRecord, chnMode) == 552, "alarm report");
DADED_STATIC_ASSERT(sizeof(DaDedAlarmReportShortRecord) == 32, "short alarm report");
DADED_STATIC_ASSERT(offsetof(DaDedAlarmReportShortRecord, ipcDevTypeFlag) == 28,
                    "short alarm report");
DADED_STATIC_ASSERT(sizeof(DaDedTimeReportRecord) == 528, "time report");
DADED_STATIC_ASSERT(offsetof(DaDedTimeReportRecord, second) == 14, "time report");
DADED_STATIC_ASSERT(sizeof(DaDedPosReportRecord) == 4, "position report");
DADED_STATIC_ASSERT(sizeof(DaDedRecStateReportRecord) == 20, "record state report");
DADED_STATIC_ASSERT(sizeof(DaDedRecordReportRecord) == 32, "record report");
DADED_STATIC_ASSERT(offsetof(DaDedRecordReportRecord, allChanRecState) == 20, "record report");
DADED_STATIC_ASSERT(sizeof(DaDedDiskReportRecord) == 44, "disk report");
DADED_STATIC_ASSERT(offsetof(DaDedDiskReportRecord, alarmTime) == 36, "disk report");
DADED_STATIC_ASSERT(sizeof(DaDedStreamReportRecord) == 16, "stream report");
DADED_STATIC_ASSERT(sizeof(DaDedZoomFocusReportRecord) == 56, "zoom report");
DADED_STATIC_ASSERT(offsetof(DaDedZoomFocusReportRecord, autoFocusState) == 24, "zoom report");
DADED_STATIC_ASSERT(sizeof(DaDedLiveControlReportRecord) == 72, "live control report");
DADED_STATIC_ASSERT(offsetof(DaDedLiveControlReportRecord, lineOutVolume) == 12,
                    "live control report");
