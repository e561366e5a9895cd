// The playback dialog's download queue: the page queues recorded segments
// under its own indexes, a 500 ms timer starts one download at a time, and
// the device's notices of the running download come back as messages of
// their own range, tagged with the download they belong to.
#include <cstring>

#include "base/device_connection_table.h"
#include "base/event_path.h"
#include "base/globals.h"
#include "base/json_text.h"
#include "base/protocol.h"
#include "base/request_fields.h"
#include "platform/sys/diag_log.h"
#include "platform/sys/path_walk.h"
#include "platform/sys/utf16.h"
#include "platform/sys/write_failure.h"
#include "video/dialog_helpers.h"
#include "video/local_media_names.h"
#include "video/playback_dlg.h"

namespace {

constexpr size_t kPasswordBytes = 64;  // "downPsw" is cut to this many bytes
constexpr size_t kMaxPathChars = 259;  // the file block's path and its zero

// DaDed's download callback, on the download's thread: it only posts. The
// ticket outlives every call (it is freed after the stop call returned).
int OnDownloadNotice(int code, int value, int /*reserved*/, void* user) {
  const auto* ticket = static_cast<const DownloadTicket*>(user);
  if (!ticket || code < 0 || static_cast<UINT>(code) >= kDownloadCodeCount) return 0;
  return ::PostMessageW(ticket->window, WM_DOWNLOAD_MESSAGE + static_cast<UINT>(code),
                        static_cast<WPARAM>(static_cast<unsigned>(value)),
                        static_cast<LPARAM>(ticket->serial));
}

Json::Value IndexStatus(uint32_t index, int32_t status) {
  Json::Value item(Json::objectValue);
  item["Index"] = index;
  item["Status"] = status;
  return item;
}

DaDedSdkTime ReadSdkTime(const Json::Value& obj) {
  DaDedSdkTime t{};
  t.year = static_cast<uint16_t>(JsonReadUInt(obj, "Year", 0));
  t.month = static_cast<uint8_t>(JsonReadUInt(obj, "Month", 0));
  t.day = static_cast<uint8_t>(JsonReadUInt(obj, "Day", 0));
  t.hour = static_cast<uint8_t>(JsonReadUInt(obj, "Hour", 0));
  t.minute = static_cast<uint8_t>(JsonReadUInt(obj, "Minute", 0));
  t.second = static_cast<uint8_t>(JsonReadUInt(obj, "Second", 0));
  return t;
}

// The echo of a queued element: the keys the queue read and the element
// lacked appear as null.
Json::Value EchoOf(const Json::Value& element) {
  Json::Value echo = element;
  for (const char* key : {"Index", "Chn", "Begin", "End", "Size"}) {
    if (!echo.isMember(key)) echo[key] = Json::Value();
  }
  for (const char* key : {"Begin", "End"}) {
    Json::Value& time = echo[key];
    if (!time.isNull() && !time.isObject()) continue;
    for (const char* field : {"Year", "Month", "Day", "Hour", "Minute", "Second"}) {
      if (!time.isMember(field)) time[field] = Json::Value();
    }
  }
  return echo;
}

}  // namespace

void CPlayBackDlg::PostDownloadStatus(const Json::Value& statuses) {
  Json::Value event(Json::objectValue);
  event["MainType"] = kEventPlaybackPane;
  event["SubType"] = kPlaybackDownloadStatus;
  event["Data"] = statuses;
  PostWebEventText(EventTarget(), JsonWriteW(event));
}

void CPlayBackDlg::AddDownloads(const Json::Value& data) {
  const Json::Value& entries = JsonMember(data, "startArr");
  if (entries.isArray() && entries.size() > kDownloadSlots) {
    // More entries than the queue has slots can only repeat or miss slots:
    // the list is refused whole, before it is walked or echoed, so that a
    // huge one cannot stall the page. One refusal says so.
    KY_LOG(kInfo, "request", "download list of %u entries refused: the queue has %u slots",
           entries.size(), kDownloadSlots);
    Json::Value refused(Json::objectValue);
    refused["Status"] = kDownloadFailed;
    Json::Value statuses(Json::arrayValue);
    statuses.append(refused);
    PostDownloadStatus(statuses);
    return;
  }
  if (m_hWnd == nullptr) {
    // No window, no timer: nothing queued could ever start.
    if (!entries.isArray() || entries.empty()) return;
    Json::Value statuses(Json::arrayValue);
    for (const Json::Value& entry : entries) {
      Json::Value echo = entry.isObject() ? EchoOf(entry) : entry;
      if (echo.isObject()) echo["Status"] = kDownloadFailed;
      statuses.append(echo);
    }
    PostDownloadStatus(statuses);
    return;
  }
  const int32_t deviceId = NeedConnectionId(data);
  m_deviceId = deviceId;
  if (m_downloadTimer == 0) m_downloadTimer = SetTimer(kTimerDownloadQueue, kDownloadTickMs);
  std::string password = JsonReadString(data, "downPsw", "");
  if (password.size() > kPasswordBytes) password.resize(kPasswordBytes);
  if (!entries.isArray()) return;  // nothing to echo
  Json::Value statuses(Json::arrayValue);
  for (const Json::Value& element : entries) {
    if (!element.isObject()) {
      statuses.append(element);
      continue;
    }
    Json::Value echo = EchoOf(element);
    uint32_t index = 0;
    const bool readable =
        !JsonIsPresent(element, "Index") || JsonTryReadUInt(element, "Index", &index);
    if (!readable || index >= kDownloadSlots) {
      // A slot the queue cannot address: refused, and said so.
      echo["Status"] = kDownloadFailed;
      statuses.append(echo);
      continue;
    }
    if (m_downloadQueue.size() <= index) m_downloadQueue.resize(index + 1);
    DownloadSlot& slot = m_downloadQueue[index];
    if (slot.file.used == 0) {
      RecordFileInfo& file = slot.file;
      file = RecordFileInfo{};
      file.used = 1;
      file.index = index;
      file.channel = JsonReadUInt(element, "Chn", 0);
      file.state = kDownloadWaiting;
      file.segment.begin = ReadSdkTime(JsonMember(element, "Begin"));
      file.segment.end = ReadSdkTime(JsonMember(element, "End"));
      file.segment.size = JsonReadUInt(element, "Size", 0);
      slot.deviceId = deviceId;
      slot.password = password;
      slot.path.clear();
      echo["Status"] = kDownloadWaiting;
    }
    statuses.append(echo);
  }
  PostDownloadStatus(statuses);
}

void CPlayBackDlg::OnTimer(UINT_PTR id) {
  if (id == kTimerDaySearchLimit) {
    KillTimer(id);
    EndDaySearch();
    return;
  }
  if (id == kTimerMonthSearchLimit) {
    ExpireMonthSearches();
    return;
  }
  if (id != kTimerDownloadQueue || m_downloadRunning) return;
  for (DownloadSlot& slot : m_downloadQueue) {
    if (slot.file.used != 0 && slot.file.state == kDownloadWaiting) {
      m_currentDownload = slot.file.index;
      StartDownload(slot.file.index);
      return;
    }
  }
}

std::string CPlayBackDlg::DownloadBaseName(const DownloadSlot& slot,
                                           const CDeviceConnection& connection) const {
  // The file block carries the path in the ANSI code page: a folder it
  // cannot spell exactly would be another folder, so there is no name.
  const std::optional<std::string> folder =
      ExactAnsi(Utf8ToWString(FolderWithDrive(g_downloadPath)));
  const std::optional<std::string> device =
      ExactAnsi(Utf8ToWString(MediaFolderName(connection.GetAddress())));
  if (!folder || !device) return {};
  // The name carries the second it starts in: a second download of the
  // channel in the same second gets a name of its own.
  return DownloadFilePath(*folder, *device, static_cast<int>(slot.file.channel) + 1,
                          LocalMediaTime());
}

DaDedHandle CPlayBackDlg::StartDeviceDownload(DownloadSlot& slot,
                                              const CDeviceConnection& connection,
                                              const std::string& path) {
  RecordFileInfo& file = slot.file;
  DaDedDownloadFileBlock block{};
  std::memcpy(block.path, path.data(), path.size());
  block.one = 1;
  std::memcpy(block.password, slot.password.data(),
              std::min(slot.password.size(), sizeof block.password - 1));
  auto ticket = std::make_unique<DownloadTicket>();
  ticket->window = m_hWnd;
  ticket->serial = m_nextDownloadSerial++;
  DaDedDownloadStartInfo info{};
  info.channel = file.channel;
  info.segment = &file.segment;
  info.fileBlock = &block;
  info.one = 1;
  info.streamType = static_cast<uint8_t>(m_streamType);
  info.callback = OnDownloadNotice;
  info.user = ticket.get();
  const DaDedHandle handle = DaDedStartNewDownloadRecordEx(connection.LoginHandle(), &info);
  if (handle != 0) {
    slot.ticket = std::move(ticket);
    slot.path = path;
  }
  return handle;
}

void CPlayBackDlg::StartDownload(uint32_t index) {
  if (index >= m_downloadQueue.size()) return;
  DownloadSlot& slot = m_downloadQueue[index];
  RecordFileInfo& file = slot.file;
  if (file.used == 0 || file.state != kDownloadWaiting) return;
  auto connection = GetDeviceConnectionTable().FindById(slot.deviceId);
  // Without its device, or without a file name that fits, it cannot start.
  const std::string base = connection ? DownloadBaseName(slot, *connection) : std::string();
  DaDedHandle handle = 0;
  if (!base.empty()) {
    const std::string extension =
        DownloadFileExtension(g_recFileType, connection->DeviceClass(), connection->DeviceInfo());
    // The device writes "<name>.part" until the file is complete: a name
    // counts as taken when either is there, and nothing there is replaced.
    auto taken = [](const std::u16string& name) {
      return GetFileAttributesW(name.c_str()) != INVALID_FILE_ATTRIBUTES ||
             GetFileAttributesW((name + u".part").c_str()) != INVALID_FILE_ATTRIBUTES;
    };
    bool called = false;
    kyplat::TakePathRefusal();  // only this entry's is said below
    WriteUnderFreeName(base, extension, [&](const std::string& name) {
      const std::u16string wide = kyplat::AnsiToUtf16(name);
      if (name.size() > kMaxPathChars) return NameAttempt::kFailed;
      if (taken(wide)) return NameAttempt::kTaken;
      // A name the drive rule refuses is no name for a download.
      if (!kyplat::LandsInsideItsDrive(wide)) return NameAttempt::kFailed;
      called = true;
      handle = StartDeviceDownload(slot, *connection, name);
      if (handle != 0) return NameAttempt::kWritten;
      return taken(wide) ? NameAttempt::kTaken : NameAttempt::kFailed;
    });
    if (called && handle == 0)
      KY_LOG(kWarn, "device", "DaDedStartNewDownloadRecordEx %u failed", index);
    if (!called) {
      if (const std::string reason = kyplat::TakePathRefusal(); !reason.empty())
        KY_TELL(kInfo, "download", "entry %u not started: %s", index, reason.c_str());
    }
  }
  file.download = handle;
  m_downloadRunning = handle != 0;
  file.state = handle != 0 ? kDownloadStarted : kDownloadFailed;
  Json::Value statuses(Json::arrayValue);
  statuses.append(IndexStatus(index, static_cast<int32_t>(file.state)));
  PostDownloadStatus(statuses);
}

void CPlayBackDlg::FreeDownloadSlot(DownloadSlot& slot) {
  // After the stop returned no notice of the download can come: its
  // ticket may go.
  DaDedStopDownloadRecord(&slot.file.download);
  slot.file.download = 0;
  slot.ticket.reset();
  slot.file.used = 0;
  if (slot.file.index == m_currentDownload) m_downloadRunning = false;
}

void CPlayBackDlg::StopDownload(uint32_t index) {
  if (index >= m_downloadQueue.size() || m_downloadQueue[index].file.used == 0) return;
  FreeDownloadSlot(m_downloadQueue[index]);
}

void CPlayBackDlg::StopAllDownloads() {
  Json::Value statuses(Json::arrayValue);
  for (uint32_t i = 0; i < m_downloadQueue.size(); ++i) {
    DownloadSlot& slot = m_downloadQueue[i];
    if (slot.file.used == 0) continue;
    statuses.append(IndexStatus(i, kDownloadFailed));
    FreeDownloadSlot(slot);
  }
  if (!statuses.empty()) PostDownloadStatus(statuses);
}

void CPlayBackDlg::OnDownloadMessage(UINT code, WPARAM value, LPARAM serial) {
  // Only the running download's notices count: one posted by a download
  // that was stopped since would otherwise act on the next one.
  if (!m_downloadRunning || m_currentDownload >= m_downloadQueue.size()) return;
  DownloadSlot& slot = m_downloadQueue[m_currentDownload];
  if (slot.file.used == 0 || !slot.ticket || slot.ticket->serial != static_cast<uint32_t>(serial))
    return;
  switch (code) {
    case DADED_DOWNLOAD_DONE:
      StopDownload(m_currentDownload);
      break;
    case DADED_DOWNLOAD_FAILED: {
      Json::Value statuses(Json::arrayValue);
      statuses.append(IndexStatus(m_currentDownload, kDownloadEndedWithoutFile));
      PostDownloadStatus(statuses);
      // Its device was logged out: nothing can come of the entry any more,
      // and the queue goes on with the next one.
      if (!GetDeviceConnectionTable().FindById(slot.deviceId)) StopDownload(m_currentDownload);
      break;
    }
    case DADED_DOWNLOAD_PROGRESS: {
      Json::Value statuses(Json::arrayValue);
      statuses.append(IndexStatus(m_currentDownload, static_cast<int32_t>(value)));
      PostDownloadStatus(statuses);
      break;
    }
    case DADED_DOWNLOAD_WRITE_ERROR: {
      std::string why =
          kyplat::WhyNotWrittenWindows(kyplat::AnsiToUtf16(slot.path), static_cast<int>(value));
      KY_TELL(kWarn, "files", "download of entry %u: %s: %s", m_currentDownload, slot.path.c_str(),
              why.empty() ? "the file could not be written" : why.c_str());
      [[fallthrough]];
    }
    case DADED_DOWNLOAD_DEVICE_LOST:
    case DADED_DOWNLOAD_STALLED: {
      Json::Value event(Json::objectValue);
      event["MainType"] = kEventPlaybackPane;
      event["SubType"] = kPlaybackDownloadNotice;
      event["Data"]["pbMsgID"] = code;
      PostWebEventText(EventTarget(), JsonWriteW(event));
      break;
    }
    default:
      break;
  }
}
