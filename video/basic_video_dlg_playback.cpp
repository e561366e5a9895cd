// Record play in a pane: a channel's recordings from a time of a day, fed
// to the player with the device holding back what the player cannot take,
// seeking inside the day and the play speed with the device's speed control.
#include <ctime>

#include "base/device_connection_table.h"
#include "video/basic_video_dlg.h"

DaDedSdkTime MakeSdkTime(const RecordDate& date, const RecordClock& clock) {
  DaDedSdkTime t{};
  t.year = date.year;
  t.month = date.month;
  t.day = date.day;
  t.hour = clock.hour;
  t.minute = clock.minute;
  t.second = clock.second;
  t.reserved = clock.reserved;
  return t;
}

DaDedSdkTime EndOfDay(const RecordDate& date, uint8_t reserved) {
  return MakeSdkTime(date, RecordClock{23, 59, 59, reserved});
}

int MapDeviceSpeed(uint8_t speedKind, uint8_t playMode) {
  if (speedKind == kSpeedControlOnOff) return playMode == 17 || playMode == 18 ? 1 : 0;
  if (speedKind != kSpeedControlLevels) return 0;
  switch (playMode) {
    case 16:
      return 1;
    case 17:
      return 2;
    case 18:
      return 4;
    case 19:
      return 5;
    default:
      return 0;
  }
}

namespace {

// What the player is told along with a play mode.
int PlayModeParameter(uint8_t speedKind, uint8_t playMode, bool deviceSpeedOn) {
  if (speedKind == kSpeedControlOnOff) return deviceSpeedOn ? 1000 : 0;
  if (speedKind != kSpeedControlLevels) return 0;
  switch (playMode) {
    case 16:
      return 1000;
    case 17:
      return 2000;
    case 18:
      return 4000;
    case 19:
      return 5000;
    default:
      return 0;
  }
}

}  // namespace

RecordPaneStream* CBasicVideoDlg::RecordStream() const {
  return dynamic_cast<RecordPaneStream*>(m_stream.get());
}

DaDedHandle CBasicVideoDlg::RecordPlayHandle() const {
  const RecordPaneStream* stream = RecordStream();
  return stream ? stream->Handle() : 0;
}

std::optional<uint8_t> CBasicVideoDlg::SpeedKind() const {
  auto connection = GetDeviceConnectionTable().FindById(m_deviceId);
  if (!connection) return std::nullopt;
  return connection->DeviceInfo().recordSpeedCtrl;
}

int CBasicVideoDlg::StartRecordPlay(bool syncGroup, int32_t deviceId, uint8_t channel,
                                    uint32_t recordTypeMask, uint8_t streamType, bool fishEye,
                                    const RecordDate& date, const RecordClock& clock) {
  if (HasStream()) return 0;
  DaDedRecordPlayStartInfo request{};
  request.channel = channel;
  request.recordTypeMask = recordTypeMask;
  request.begin = MakeSdkTime(date, clock);
  // Always to the end of the begin day, however late it begins.
  request.end = EndOfDay(date, clock.reserved);
  request.streamType = streamType;
  PlaySetup setup;
  setup.instanceKind = VAVEDI_KIND_RECORD;
  setup.fishEye = fishEye;
  setup.paneMarks = true;  // every window mode draws its marks over recordings
  setup.inSyncGroup = syncGroup;
  setup.cushion = 200;  // fixed for recorded streams
  auto stream = std::make_unique<RecordPaneStream>(request);
  const RecordPaneStream* opened = stream.get();
  const int result = OpenStream(std::move(stream), deviceId, setup);
  if (result != 0) return result;
  m_recordChannel = channel;
  m_playDate = date;
  m_playClock = clock;
  m_recordRequest = opened->Request();
  Invalidate();
  return 0;
}

int CBasicVideoDlg::StopRecordPlay() {
  if (!HasStream()) return 0;
  // The device's play first: once it stopped no data callback can reach the
  // instance that is destroyed next. No connection is needed for it.
  if (m_stream) m_stream->Stop(std::nullopt);
  ReleasePlaySide();
  m_timeText = u"0000-00-00 00:00:00";
  Invalidate();
  if (m_zoomMode) m_zoomRect = RECT{0, 0, 0, 0};
  return 0;
}

void CBasicVideoDlg::SeekRecordPlay(bool clearBuffer, const RecordDate& date,
                                    const RecordClock& clock) {
  const VaVediHandle instance = PlayInstance();
  if (instance == 0) return;
  // The pane plays that day from now on: a later re-seek (a speed change)
  // stays on it.
  m_playDate = date;
  m_playClock = clock;
  const DaDedHandle handle = RecordPlayHandle();
  DaDedRepositionRequest request{};
  request.begin = MakeSdkTime(date, clock);
  request.end = EndOfDay(date, clock.reserved);
  // The player drops what it holds before and after the device moves, so
  // nothing of the old position is shown once the device resumes.
  VaVediSetPlayMode(instance, VAVEDI_MODE_RESYNC, 0);
  DaDedReposRecordData(handle, &request);
  VaVediSetPlayMode(instance, VAVEDI_MODE_RESYNC, 0);
  if (clearBuffer) VaVediClearFrameBuffer(instance);
  DaDedReplayRecordData(handle);
}

void CBasicVideoDlg::UpdateDeviceSpeed(uint8_t playMode) {
  const std::optional<uint8_t> kind = SpeedKind();
  if (!kind) return;
  if (*kind == kSpeedControlNone) {
    m_deviceSpeedOn = false;
    return;
  }
  const bool wasOn = m_deviceSpeedOn;
  const int speed = MapDeviceSpeed(*kind, playMode);
  m_deviceSpeedOn = speed != 0;
  const DaDedHandle handle = RecordPlayHandle();
  if (handle == 0) return;
  if (wasOn && !m_deviceSpeedOn) {
    DaDedReqRecordPlayCtrol(handle, 0);
  } else if (*kind == kSpeedControlOnOff) {
    if (!wasOn && m_deviceSpeedOn) DaDedReqRecordPlayCtrol(handle, speed);
  } else if (*kind == kSpeedControlLevels) {
    // A new level is asked for even when the fast stream was on already.
    if (m_deviceSpeedOn) DaDedReqRecordPlayCtrol(handle, speed);
  }
}

void CBasicVideoDlg::SetPlayMode(uint8_t playMode) {
  const VaVediHandle instance = PlayInstance();
  if (instance == 0) return;
  const std::optional<uint8_t> kind = SpeedKind();
  if (!kind) return;
  const bool wasOn = m_deviceSpeedOn;
  m_playMode = playMode;
  UpdateDeviceSpeed(playMode);
  const int parameter = PlayModeParameter(*kind, playMode, m_deviceSpeedOn);
  // The device switched streams: it starts again where the picture is.
  if ((wasOn && !m_deviceSpeedOn) || (*kind == kSpeedControlLevels && m_deviceSpeedOn)) {
    RecordClock at = m_playClock;
    const uint64_t played = VaVediGetCurPlayedTime(instance);
    // Before the first picture there is no played time: the play is still
    // where it began (a time of 0 would move it to midnight).
    if (played != 0) {
      const std::time_t seconds = static_cast<std::time_t>((played + 500000u) / 1000000u);
      std::tm utc{};
      gmtime_r(&seconds, &utc);
      at.hour = static_cast<uint8_t>(utc.tm_hour);
      at.minute = static_cast<uint8_t>(utc.tm_min);
      at.second = static_cast<uint8_t>(utc.tm_sec);
    }
    SeekRecordPlay(false, m_playDate, at);
  }
  VaVediSetPlayMode(instance, playMode, parameter);
}

int OnRecordData(const void* data, unsigned int length, void* user) {
  auto* pane = static_cast<CBasicVideoDlg*>(user);
  if (!pane) return 1;
  const VaVediHandle instance = pane->PlayInstance();
  if (instance == 0) return 1;
  // Straight into the player; a full buffer leaves the frame with the
  // device, which offers it again: nothing is lost and nothing is copied.
  return VaVediInputNetFrame(instance, data, length) == VAVEDI_E_BUFFER_FULL ? 0 : 1;
}
