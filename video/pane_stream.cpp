/*
 * Starts and stops a pane's device stream through DaDed, passing the pane as the callbacks' user
 * value; a handle of 0 means no stream.
 */
#include "video/pane_stream.h"

#include "platform/sys/diag_log.h"
#include "video/basic_video_dlg.h"

bool LivePaneStream::Start(DaDedHandle login, CBasicVideoDlg& pane) {
  DaDedPreviewStartInfo info{};
  info.channel = pane.Channel();
  info.streamType = static_cast<uint8_t>(pane.StreamType());
  info.autoReconnect = pane.AutoReconnect() != 0 ? 1 : 0;
  info.dataCallback = OnPreviewData;
  info.user = &pane;
  info.statusCallback = OnStreamStatus;
  m_handle = DaDedStartPreview(login, &info);
  if (m_handle == 0) {
    KY_LOG(kWarn, "device", "DaDedStartPreview channel %u failed",
           static_cast<unsigned>(info.channel));
    return false;
  }
  // The status subscription's result is not looked at: Start reports true once the preview itself
  // has started.
  DaDedSimpleCmdRequest report{};
  report.mainCmd = DADED_CMD_REPORT_SUBSCRIBE;
  report.subCmd = DADED_REPORT_STATUS;
  DaDedSimpleCmd(login, &report);
  return true;
}

void LivePaneStream::Stop(std::optional<DaDedHandle> login) {
  if (login) DaDedStopPreview(*login, &m_handle);
  m_handle = 0;
}

bool RecordPaneStream::Start(DaDedHandle login, CBasicVideoDlg& pane) {
  m_request.dataCallback = OnRecordData;
  m_request.statusCallback = OnStreamStatus;
  m_request.user = &pane;
  // m_request is filled in place, so Request() returns it with the callbacks and pane that were
  // sent.
  m_handle = DaDedStartRecordPlayEx(login, &m_request);
  if (m_handle == 0) KY_LOG(kWarn, "device", "DaDedStartRecordPlayEx failed");
  return m_handle != 0;
}

void RecordPaneStream::Stop(std::optional<DaDedHandle> /*login*/) {
  // A second Stop finds the handle at 0 and calls nothing.
  if (m_handle != 0) DaDedStopRecordPlay(&m_handle);
  m_handle = 0;
}

void RecordPaneStream::MoreDataWanted() {
  if (m_handle != 0) DaDedReqRecordData(m_handle);
}
