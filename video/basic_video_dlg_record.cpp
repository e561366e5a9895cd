// Local recording and snapshots of a pane, named by device address, date and
// channel under the configured folders; a name already taken is never
// written over.
#include <cerrno>
#include <functional>
#include <optional>

#include "base/device_connection_table.h"
#include "base/event_path.h"
#include "base/globals.h"
#include "base/json_read.h"
#include "base/json_text.h"
#include "base/protocol.h"
#include "platform/sys/diag_log.h"
#include "platform/sys/path_walk.h"
#include "platform/sys/write_failure.h"
#include "video/basic_video_dlg.h"
#include "video/dialog_helpers.h"
#include "video/local_media_names.h"

std::string CBasicVideoDlg::MediaLabel(const CDeviceConnection& connection) const {
  const int n = (m_role.showsRecordings ? m_recordChannel : m_channel) + 1;
  const DeviceInfoRecord info = connection.DeviceInfo();
  return MediaFileLabel(n, connection.DeviceClass(), info.analogChNum, m_wireless != 0);
}

namespace {

// The name of a recording or snapshot without its extension, in the one form
// both the folders and the file are made under.
std::string BaseName(const std::u16string& folder, const PaneRole& role, const std::string& address,
                     const std::string& label) {
  const char* sub = role.showsRecordings ? "Record" : "Preview";
  return MediaFilePath(FolderWithDrive(folder), sub, MediaFolderName(address), LocalMediaTime(),
                       label);
}

bool IsTaken(const std::string& name) {
  return GetFileAttributesW(Utf8ToWString(name).c_str()) != INVALID_FILE_ATTRIBUTES;
}

// The player makes the file new: a name taken before (or while) it tries
// moves on to the next one; any other failure ends the attempt.
NameAttempt Attempt(const std::string& name, const std::function<bool()>& write) {
  if (IsTaken(name)) return NameAttempt::kTaken;
  if (write()) return NameAttempt::kWritten;
  return IsTaken(name) ? NameAttempt::kTaken : NameAttempt::kFailed;
}

// Says that a file of a pane was not written (what became of it, "not
// written"), with the file, the folder and the system's reason as far as
// the folder shows it.
// error: the system's reason when the writer told it, 0 otherwise.
void TellNotWritten(const char* what, int pane, const char* outcome, const std::string& file,
                    const char* unknown, int error = 0) {
  std::string why = kyplat::WhyNotWrittenWindows(Utf8ToWString(file), error);
  if (why.empty()) why = unknown;
  KY_TELL(kWarn, "files", "%s of pane %d %s: %s: %s", what, pane, outcome, file.c_str(),
          why.c_str());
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
  m_recordEnded = RecordEnd::kNone;
  m_recordResume = RecordResume::kNone;
  const std::string base =
      BaseName(g_recordPath, m_role, connection->GetAddress(), MediaLabel(*connection));
  const std::string extension =
      RecordFileExtension(g_recFileType, connection->DeviceClass(), connection->DeviceInfo());
  std::string tried;
  const std::string path = WriteUnderFreeName(base, extension, [&](const std::string& name) {
    tried = name;
    return Attempt(name, [&] {
      return VaVediStartlocalrecord(instance, name.c_str(), g_recFileType, 1) != -1;
    });
  });
  if (path.empty()) {
    m_localRecording = 0;
    TellNotWritten("local recording", m_channel, "not started", tried,
                   "the file could not be made");
    return CodeOnly(kReplyFailed);
  }
  m_recordFilePath = path;
  if (m_role.reportsLocalRecording) PostRecordEvent(1);
  Json::Value reply = CodeOnly(kReplyOk);
  reply["Channel"] = m_channel;
  return reply;
}

void CBasicVideoDlg::AwaitRecordClosed(int stopResult, uint64_t number, bool tell) {
  tell = tell && m_role.reportsLocalRecording;
  // Its file is closed already (a failed write), or nothing is left to wait
  // for: told now.
  if (stopResult != VAVEDI_OK || number == 0) {
    if (tell) PostRecordEvent(0);
    return;
  }
  m_closingRecords.push_back(ClosingRecord{number, tell, m_recordFilePath});
}

void CBasicVideoDlg::OnRecordClosed() {
  for (auto it = m_closingRecords.begin(); it != m_closingRecords.end();) {
    const int result = VaVediGetLocalRecordResult(it->number);
    if (result == VAVEDI_RECORD_WRITING) {
      ++it;
      continue;
    }
    if (result == VAVEDI_RECORD_EMPTY) {
      KY_TELL(kWarn, "files",
              "local recording of pane %d ended before its first frame: its empty file %s was "
              "removed",
              m_channel, it->path.c_str());
    }
    // Whole, or as whole as a failed write left it: the page may use it now.
    if (it->tell) PostRecordEvent(0);
    it = m_closingRecords.erase(it);
  }
  ResumeLocalRecord();
}

Json::Value CBasicVideoDlg::StopLocalRecord() {
  const VaVediHandle instance = PlayInstance();
  bool failed = false;
  if (m_localRecording && instance != 0) {
    // Ended at once; the file is finished in the background and the page
    // hears of it when it is whole.
    uint64_t number = 0;
    const int result = StopRecorder(instance, &number);
    failed = result == VAVEDI_E_WRITE;
    // The page learns of a failure even between the pieces of a split.
    AwaitRecordClosed(result, number, !m_splitting || failed);
  } else if (m_recordEnded != RecordEnd::kNone) {
    // It ended before and the page was told; this answers where its file is.
    failed = m_recordEnded == RecordEnd::kFailed;
  } else {
    return CodeOnly(kReplyInvalid);
  }
  m_localRecording = 0;
  m_recordEnded = RecordEnd::kNone;
  m_recordResume = RecordResume::kNone;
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
  uint64_t number = 0;
  AwaitRecordClosed(StopRecorder(instance, &number), number, true);
  m_localRecording = 0;
  m_recordEnded = RecordEnd::kFailed;
}

int CBasicVideoDlg::StopRecorder(VaVediHandle instance, uint64_t* number) const {
  const int error = VaVediGetLocalRecordError(instance);  // the stop forgets it
  uint64_t out2 = 0;
  const int result = VaVediStoplocalrecord(instance, number, &out2);
  if (result == VAVEDI_E_WRITE) {
    TellNotWritten("local recording", m_channel, "ended before its stop", m_recordFilePath,
                   "the file took no more (a full disk or a write error); what was written plays",
                   error);
  }
  return result;
}

void CBasicVideoDlg::EndLocalRecordWithVideo() {
  const VaVediHandle instance = PlayInstance();
  if (instance == 0 || !m_localRecording) return;
  uint64_t number = 0;
  const int result = StopRecorder(instance, &number);
  AwaitRecordClosed(result, number, true);
  m_localRecording = 0;
  m_recordEnded = result == VAVEDI_E_WRITE ? RecordEnd::kFailed : RecordEnd::kWhole;
}

bool CBasicVideoDlg::SplitLocalRecord() {
  SetSplitting(true);
  const Json::Value stopped = StopLocalRecord();
  SetSplitting(false);
  // A recording whose file could not be written stays stopped.
  if (JsonReadInt(stopped, "Code", kReplyOk) == kReplyFailed) return false;
  return JsonReadInt(StartLocalRecord(), "Code", kReplyFailed) == kReplyOk;
}

void CBasicVideoDlg::OnLocalRecordStreamEnded() {
  // A notice of a recording that was stopped since (perhaps started again)
  // finds nothing to do.
  const VaVediHandle instance = PlayInstance();
  if (instance == 0) return;
  const int state = VaVediGetLocalRecordState(instance);
  if (state == VAVEDI_RECORD_SIZE_CHANGED && m_localRecording) {
    // Each file's header holds its frames' size: the new size goes on in a
    // new piece, as a split does.
    const std::string ended = m_recordFilePath;
    if (SplitLocalRecord()) {
      KY_LOG(kInfo, "files",
             "local recording of pane %d goes on in %s: its stream's picture changed size (%s "
             "holds the size before)",
             m_channel, m_recordFilePath.c_str(), ended.c_str());
    }
    return;
  }
  if (state != VAVEDI_RECORD_STREAM_ENDED) return;
  EndLocalRecordWithVideo();
  if (m_recordEnded == RecordEnd::kWhole) {
    m_recordResume = RecordResume::kAwaitPicture;
    KY_LOG(kWarn, "files",
           "local recording of pane %d ended with its stream's picture: %s; it goes on in a new "
           "file when the picture is back",
           m_channel, m_recordFilePath.c_str());
  }
  // Its file may have been closed before this notice came.
  OnRecordClosed();
}

void CBasicVideoDlg::OnStreamPlaying() {
  if (m_recordResume != RecordResume::kAwaitPicture) return;
  m_recordResume = RecordResume::kPictureBack;
  ResumeLocalRecord();
}

void CBasicVideoDlg::ResumeLocalRecord() {
  if (m_recordResume != RecordResume::kPictureBack) return;
  for (const ClosingRecord& closing : m_closingRecords) {
    if (closing.tell) return;  // the ended piece's Record 0 goes first
  }
  m_recordResume = RecordResume::kNone;
  if (m_localRecording || m_recordEnded != RecordEnd::kWhole) return;
  const std::string ended = m_recordFilePath;
  if (JsonReadInt(StartLocalRecord(), "Code", kReplyFailed) != kReplyOk) {
    // Said by the start; the page's stop still answers the ended piece.
    m_recordEnded = RecordEnd::kWhole;
    m_recordFilePath = ended;
    return;
  }
  KY_LOG(kInfo, "files", "local recording of pane %d goes on in %s: its stream's picture is back",
         m_channel, m_recordFilePath.c_str());
}

Json::Value CBasicVideoDlg::CapturePicture() {
  const VaVediHandle instance = PlayInstance();
  if (instance == 0) return CodeOnly(kReplyInvalid);
  auto connection = GetDeviceConnectionTable().FindById(m_deviceId);
  if (!connection) return CodeOnly(kReplyFailed);
  const std::string base =
      BaseName(g_capturePath, m_role, connection->GetAddress(), MediaLabel(*connection));
  const std::string extension = "." + CaptureFileExtension(g_capFileType);
  std::string tried;
  int error = 0;
  const std::string url = WriteUnderFreeName(base, extension, [&](const std::string& name) {
    tried = name;
    const NameAttempt attempt = Attempt(name, [&] {
      const bool written = VaVediCapturePicture(instance, name.c_str()) == 0;
      error = written ? 0 : errno;
      return written;
    });
    // A disk that did not answer in time holds the player's own file under
    // the name: no other name is tried, each would wait as long.
    return attempt == NameAttempt::kTaken && error == ETIMEDOUT ? NameAttempt::kFailed : attempt;
  });
  if (url.empty()) {
    TellNotWritten("snapshot", m_channel, "not written", tried,
                   "the pane had no picture yet, or the file could not be written", error);
    return CodeOnly(kReplyFailed);
  }
  Json::Value reply = CodeOnly(kReplyOk);
  reply["Url"] = url;
  return reply;
}
