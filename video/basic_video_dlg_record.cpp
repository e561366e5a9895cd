// Local recording and snapshots of a pane, named by device address, date and
// channel under the configured folders.
#include <optional>

#include "base/device_connection_table.h"
#include "base/event_path.h"
#include "base/globals.h"
#include "base/json_text.h"
#include "base/protocol.h"
#include "video/basic_video_dlg.h"
#include "video/dialog_helpers.h"
#include "video/local_media_names.h"

namespace {

struct MediaPaths {
  std::string ansi;
  std::string utf8;
};

}  // namespace

std::string CBasicVideoDlg::MediaLabel(const CDeviceConnection& connection) const {
  const int n = (m_role.showsRecordings ? m_recordChannel : m_channel) + 1;
  const DeviceInfoRecord info = connection.DeviceInfo();
  return MediaFileLabel(n, connection.DeviceClass(), info.analogChNum, m_wireless != 0);
}

namespace {

MediaPaths BuildPaths(const std::u16string& folder, const PaneRole& role,
                      const std::string& address, const std::string& label) {
  const char* sub = role.showsRecordings ? "Record" : "Preview";
  const MediaTime time = LocalMediaTime();
  const std::string folderName = MediaFolderName(address);
  return {MediaFilePath(WideToAnsi(folder), sub, folderName, time, label),
          MediaFilePath(WideToUtf8(folder), sub, folderName, time, label)};
}

}  // namespace

void CBasicVideoDlg::PostRecordEvent(int record) {
  Json::Value event(Json::objectValue);
  event["MainType"] = kEventLivePane;
  event["SubType"] = kPaneRecordState;
  event["Data"]["Channel"] = m_channel;
  event["Data"]["Record"] = record;
  PostWebEventText(m_eventWindow, JsonWriteW(event));
}

Json::Value CBasicVideoDlg::StartLocalRecord() {
  const VaVediHandle instance = PlayInstance();
  auto connection = GetDeviceConnectionTable().FindById(m_deviceId);
  if (instance == 0 || !connection) return CodeOnly(kReplyFailed);
  m_localRecording = 1;
  m_localRecordFailed = false;
  MediaPaths paths =
      BuildPaths(g_recordPath, m_role, connection->GetAddress(), MediaLabel(*connection));
  const std::string extension =
      RecordFileExtension(g_recFileType, connection->DeviceClass(), connection->DeviceInfo());
  paths.ansi += extension;
  paths.utf8 += extension;
  m_recordFilePath = paths.utf8;
  CreateFoldersOfAnsiPath(paths.ansi);
  if (VaVediStartlocalrecord(instance, paths.utf8.c_str(), g_recFileType, 1) == -1) {
    m_localRecording = 0;
    return CodeOnly(kReplyFailed);
  }
  if (m_role.reportsLocalRecording) PostRecordEvent(1);
  Json::Value reply = CodeOnly(kReplyOk);
  reply["Channel"] = m_channel;
  return reply;
}

Json::Value CBasicVideoDlg::StopLocalRecord() {
  const VaVediHandle instance = PlayInstance();
  if (instance == 0 || (!m_localRecording && !m_localRecordFailed)) return CodeOnly(kReplyInvalid);
  // A failure the pane has told already, or one the stop finds now.
  bool failed = m_localRecordFailed;
  if (m_localRecording) {
    uint64_t out1 = 0;
    uint64_t out2 = 0;
    failed = VaVediStoplocalrecord(instance, &out1, &out2) == VAVEDI_E_WRITE;
    // The page learns of a failure even between the pieces of a split.
    if (m_role.reportsLocalRecording && (!m_splitting || failed)) PostRecordEvent(0);
  }
  m_localRecording = 0;
  m_localRecordFailed = false;
  Json::Value reply = CodeOnly(failed ? kReplyFailed : kReplyOk);
  reply["Channel"] = m_channel;
  reply["Url"] = m_recordFilePath;
  return reply;
}

void CBasicVideoDlg::OnLocalRecordFailed() {
  const VaVediHandle instance = PlayInstance();
  // A notice of a recording that was stopped since (perhaps started again)
  // finds nothing to do.
  if (instance == 0 || !m_localRecording || VaVediGetLocalRecordState(instance) != VAVEDI_E_WRITE)
    return;
  uint64_t out1 = 0;
  uint64_t out2 = 0;
  VaVediStoplocalrecord(instance, &out1, &out2);
  m_localRecording = 0;
  m_localRecordFailed = true;
  if (m_role.reportsLocalRecording) PostRecordEvent(0);
}

Json::Value CBasicVideoDlg::CapturePicture() {
  const VaVediHandle instance = PlayInstance();
  if (instance == 0) return CodeOnly(kReplyInvalid);
  auto connection = GetDeviceConnectionTable().FindById(m_deviceId);
  if (!connection) return CodeOnly(kReplyFailed);
  MediaPaths paths =
      BuildPaths(g_capturePath, m_role, connection->GetAddress(), MediaLabel(*connection));
  const std::string extension = "." + CaptureFileExtension(g_capFileType);
  paths.ansi += extension;
  paths.utf8 += extension;
  CreateFoldersOfAnsiPath(paths.ansi);
  if (VaVediCapturePicture(instance, paths.utf8.c_str()) != 0) return CodeOnly(kReplyFailed);
  Json::Value reply = CodeOnly(kReplyOk);
  reply["Url"] = paths.utf8;
  return reply;
}
