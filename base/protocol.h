// The numbers of the page protocol: the MainTypes of requests and events, the
// SubTypes the system acts on, the reply codes, the pane event codes and the
// editor page types. The page relies on every value here; none may change.
#pragma once

#include <cstdint>

// ---- Request MainTypes ("SendMsgToPlugin") ----
enum RequestType : int32_t {
  kReqInitClient = 1,
  kReqLogin = 3,
  kReqRelease = 4,
  kReqPreview = 5,
  kReqLocalSettings = 18,
  kReqOpenPath = 25,
  kReqVersion = 28,
  kReqPtz = 30,
  kReqFirstDayOfWeek = 31,
  kReqShowPage = 32,
  kReqParam = 33,
  kReqUpgradeCloud = 36,
  kReqRemoteTest = 41,
  kReqBitrateOsd = 44,
  kReqLogout = 46,
  kReqChooseParamFile = 54,
  kReqInitPages = 62,
  kReqPlayback = 75,
  kReqEditor = 85,
  kReqTimeline = 90,
  kReqNoOp = 91,
  kReqTalk = 101,
  kReqDeviceCommand = 105,
  kReqSaveParam = 106,
  kReqExport = 109,
  kReqSavePasswordLogin = 112,
  kReqResolutionOsd = 123,
  kReqSimpleCommand = 125,
  kReqCheckPassword = 127,
  kReqDdnsLists = 128,
  kReqSupportFull = 132,
  kReqChannelOsd = 610,
};

// ---- Event MainTypes ("SendMsgToWeb") ----
enum EventType : int32_t {
  kEventConnection = 0,  // SubType: the connection status code
  kEventLivePane = 1,    // SubType: a PaneEventCode
  kEventPlaybackPane = 2,
  kEventDeviceReport = 3,  // SubType: the report type
  kEventParamResult = 5,
  kEventUpgrade = 6,
  kEventRemoteTest = 7,  // SubType: the test code
  kEventTimeline = 12,
  kEventPtzPreset = 14,
  kEventEsc = 15,
};

// Event SubTypes outside the pane codes.
enum EventSubType : int32_t {
  kConnectionLoggedIn = 101,
  kParamGetResult = 34,
  kParamSetResult = 35,
  kTimelineClick = 50000,
  kPtzPresetNumber = 0,
  kEscPressed = 50003,
  // MainType 2 events of the playback dialog.
  kPlaybackDaySearch = 13,  // the whole day search
  kPlaybackMonthDay = 14,   // one day of a month search that holds recordings
  kPlaybackDownloadStatus = 89,
};

// ---- "Code" of the reply objects ----
enum ReplyCode : int32_t {
  kReplyOk = 0,
  // A required field is missing or invalid, or the operation failed.
  kReplyInvalid = 1,
  // Both login requests answer 1 in every case.
  kReplyLogin = 1,
  // The panes addressed do not exist, or their dialog has no window yet.
  kReplyNoPanes = 2,
  // Failure, no such device connection, or an unsupported SubType.
  kReplyFailed = 3,
  // The local settings could not be prepared.
  kReplySettingsFailed = 4,
};

// ---- SubTypes of the events of a video pane (MainType 1 or 2) ----
// Besides these, a pane forwards DaDed's stream status codes unchanged.
enum PaneEventCode : int32_t {
  kPaneStreamChosen = 8,
  kPanePlayEnded = 11,
  kPaneFullScreenLeft = 71,
  kPaneFishEyePositions = 104,
  kPaneBitrateToggled = 107,
  kPaneRectDrawn = 117,
  kPaneLeftClick = 50000,
  kPaneDoubleClick = 50001,
  kPaneRecordState = 50002,
  kPanePlayNotice = 50004,
  kPaneRightClick = 50005,
};

// ---- Request SubTypes ----

// MainType 5, the live-preview grid.
enum PreviewSubType : int32_t {
  kPreviewOpen = 6,
  kPreviewClose = 7,
  kPreviewStreamType = 8,
  kPreviewSnapshot = 9,
  kPreviewLocalRecord = 10,
  kPreviewRatioType = 11,
  kPreviewSound = 17,
  kPreviewZoomMode = 29,
  kPreviewShowMode = 58,
  kPreviewGotoPage = 70,
  kPreviewFullScreen = 71,
  kPreviewResetOrder = 73,
  kPreviewGetOrder = 74,
  kPreviewVolume = 98,
  kPreviewDoubleClickFullScreen = 102,
  kPreviewIgnored = 103,
  kPreviewFishEyePositions = 104,
  kPreviewFishEyePtz = 110,
  kPreviewFishEyeMode = 111,
  kPreviewFishEyeSelect = 113,
  kPreviewCushionRange = 114,
  kPreviewClearFlag = 115,
  kPreviewRectMode = 117,
  kPreviewAutoConnect = 131,
  kPreviewModeCommand = 336,
  kPreviewSelectPane = 50000,
  kPreviewStreamMenu = 50005,
};

// MainType 75, the playback dialog.
enum PlaybackSubType : int32_t {
  kPlaybackSnapshot = 9,
  kPlaybackLocalRecord = 10,
  kPlaybackSearchDay = 13,
  kPlaybackSearchMonth = 14,
  kPlaybackSound = 17,
  kPlaybackZoomMode = 29,
  kPlaybackFullScreen = 71,
  kPlaybackStart = 76,
  kPlaybackStop = 77,
  kPlaybackShowMode = 78,
  kPlaybackRatioType = 80,
  kPlaybackPlayModes = 81,
  kPlaybackGotoPage = 82,
  kPlaybackPlayedTime = 83,
  kPlaybackSeek = 84,
  kPlaybackQueueDownloads = 87,
  kPlaybackStopDownloads = 88,
  kPlaybackVolume = 98,
  kPlaybackDoubleClickFullScreen = 102,
  kPlaybackFishEyeMode = 111,
  kPlaybackRefreshPanes = 118,
  kPlaybackTimeText = 119,
  kPlaybackSelectPane = 50000,
};

// MainType 18, the local settings.
enum LocalSettingsSubType : int32_t {
  kSettingsGet = 19,
  kSettingsChooseFolder = 20,
  kSettingsSet = 21,
};

// MainType 25.
enum OpenPathSubType : int32_t {
  kOpenPicture = 26,
  kOpenFolder = 27,
};

// MainType 30: the layout of the PTZ record's parameter words.
enum PtzSubType : int32_t {
  kPtzFlagSpeed = 0,
  kPtzFlagLine = 1,
  kPtzIndex = 2,
  kPtzPreset = 3,
  kPtzCruisePoints = 4,
  kPtzCruise = 5,
  kPtzArea = 7,
};

// MainType 32: which page the control shows; other values are editor page
// types.
enum ShowPageSubType : int32_t {
  kShowPreview = 1,
  kShowPlayback = 2,
  kShowNone = 7,
};

// The parameter operation codes (SubType of MainType 33).
enum ParamOperation : int32_t {
  kParamChannelFirst = 0,  // 0 to 127: one channel
  kParamChannelLast = 127,
  kParamChannel2First = 300,  // 300 to 427: one channel, the second get
  kParamChannel2Last = 427,
  kParamSetByJson2 = 800,
  kParamGetByJson = 900,
  kParamGetAll = 1000,
  kParamGetAux = 1100,
  kParamGetDefaults = 1200,
  kParamGetExtra = 1300,
  kParamSetAll = 2000,
};

// MainType 36.
enum UpgradeCloudSubType : int32_t {
  kUpgradeChooseFile = 37,
  kUpgradeStart = 38,
  kUpgradeStop = 39,
  kCloudChooseFile = 120,
  kCloudReadActivation = 121,
  kCloudSendCertificate = 122,
};

// MainType 54.
enum ParamFileSubType : int32_t {
  kParamChooseFolder = 55,
  kParamChooseFile = 56,
};

// MainType 62.
enum InitPagesSubType : int32_t {
  kInitPagesCreate = 69,
};

// MainType 85, the analytics editor.
enum EditorSubType : int32_t {
  kEditorOpenVideo = 6,
  kEditorCloseVideo = 7,
  kEditorGetParam = 34,
  kEditorSetParam = 35,
  kEditorShowChannel = 86,
};

// MainType 90, the time bar.
enum TimelineSubType : int32_t {
  kTimelineSelectRow = 72,
  kTimelineCreate = 92,
  kTimelineRecordData = 93,
  kTimelineCurrentTime = 94,
  kTimelineHideMarker = 95,
  kTimelineSync = 99,
  kTimelineZoom = 100,
  kTimelineTypeColour = 108,
};

// MainType 101.
enum TalkSubType : int32_t {
  kTalkSwitch = 0,
  kTalkVolume = 98,
};

// MainType 128.
enum DdnsSubType : int32_t {
  kDdnsProviderList = 129,
  kDdnsDomainList = 130,
};

// ---- Editor page types (MainType 32 SubType, MainType 85 "PageType") ----
enum EditorPage : uint32_t {
  kEditorLiveOsd = 3,
  kEditorBasePage = 4,  // creates the base page, which reports kEditorBase
  kEditorPrivacyMask = 5,
  kEditorMotion = 6,
  kEditorBase = 7,
  kEditorRoi = 8,
  kEditorLineCrossing = 9,
  kEditorPerimeterZone = 10,
  kEditorObjectLost = 11,
  kEditorHumanDetection = 12,
  kEditorFaceDetection = 13,
  kEditorPeopleCounting = 14,
  kEditorCrop = 15,
  kEditorPir = 16,
  kEditorIntrusion = 17,
  kEditorMeter = 18,
  kEditorNewUser = 19,
  kEditorFloodLight = 20,
};
