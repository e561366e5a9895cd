// The playback dialog's record searches: a month search posts one page
// event per day found; a day search asks each channel of "chnArr", collects
// the answers on the dialog's thread and posts one event for the whole
// search, assigning channel "chnArr"[i] to pane i.
#include "base/device_connection_table.h"
#include "base/event_path.h"
#include "base/json_text.h"
#include "base/protocol.h"
#include "video/playback_dlg.h"
#include "video/record_search.h"

namespace {

uint8_t ReadByte(const Json::Value& obj, const char* key) {
  return static_cast<uint8_t>(JsonReadUInt(obj, key, 0));
}

}  // namespace

std::u16string CPlayBackDlg::QueryMonthRecords(const Json::Value& data) {
  // Without the window there is no owner to post the days to.
  if (!m_hWnd || !EventTarget()) return MakeResultCode(kReplyNoPanes);
  auto connection =
      GetDeviceConnectionTable().FindById(static_cast<int32_t>(JsonReadUInt(data, "ID", 0)));
  if (!connection) return MakeResultCode(kReplyFailed);
  const Json::Value& time = JsonMember(data, "RecordTime");
  const Json::Value& begin = JsonMember(time, "Begin");
  const Json::Value& end = JsonMember(time, "End");
  DaDedRecordQueryInfo query{};
  query.kind = DADED_QUERY_MONTH;
  query.channel = 0xFFFFFFFF;
  query.begin = MakeSdkTime(RecordDate{static_cast<uint16_t>(JsonReadUInt(begin, "Year", 0)),
                                       ReadByte(begin, "Month"), 1},
                            RecordClock{});
  query.end = EndOfDay(RecordDate{static_cast<uint16_t>(JsonReadUInt(end, "Year", 0)),
                                  ReadByte(end, "Month"), ReadByte(end, "Day")},
                       0);
  query.recordTypeMask = MapRecordType(JsonReadUInt(data, "RecordType", 0));
  query.callback = OnMonthRecordFound;
  // One ticket serves every month search of the dialog: their days name
  // their own dates, so a late one misleads no later search.
  if (!m_monthTicket) m_monthTicket = record_search::MonthTicket(this, EventTarget());
  query.user = m_monthTicket;
  if (DaDedAsyncQueryRecord(connection->LoginHandle(), &query) == 0) {
    return MakeResultCode(kReplyFailed);
  }
  return MakeResultCode(kReplyOk);
}

std::u16string CPlayBackDlg::QueryDayRecords(const Json::Value& data) {
  if (PoolSize() == 0) return MakeResultCode(kReplyNoPanes);
  std::vector<uint32_t> channels;
  const Json::Value& list = JsonMember(data, "chnArr");
  if (list.isArray()) {
    for (const Json::Value& element : list) {
      uint32_t channel = 0;
      if (!JsonToUInt(element, &channel)) return MakeResultCode(kReplyInvalid);
      channels.push_back(channel);
    }
  }
  // Pane i plays channel i: more channels than panes have nowhere to go.
  if (channels.size() > PoolSize()) return MakeResultCode(kReplyNoPanes);

  const int32_t deviceId = static_cast<int32_t>(JsonReadUInt(data, "ID", 0));
  const uint32_t mode = JsonReadUInt(data, "RecMode", 0);
  const uint32_t recordType = JsonReadUInt(data, "RecordType", 0);
  uint32_t streamType = 0;
  if (JsonTryReadUInt(data, "pbStreamType", &streamType)) m_streamType = streamType;
  const Json::Value& time = JsonMember(data, "RecordTime");
  const RecordDate date{static_cast<uint16_t>(JsonReadUInt(time, "Year", 0)),
                        ReadByte(time, "Month"), ReadByte(time, "Day")};
  const RecordClock begin{ReadByte(time, "Hour"), ReadByte(time, "Minute"),
                          ReadByte(time, "Second"), 0};
  RecordClock end{23, 59, 59, 0};
  if (JsonIsPresent(time, "Hour1") && JsonIsPresent(time, "Minute1") &&
      JsonIsPresent(time, "Second1")) {
    end = RecordClock{ReadByte(time, "Hour1"), ReadByte(time, "Minute1"), ReadByte(time, "Second1"),
                      0};
  }

  // A new search replaces the one before, also when that one is still out:
  // its late answers find no ticket.
  record_search::DropDayTickets(this);
  m_daySearch = DaySearch{};
  m_daySearch.tag = m_nextSearchTag++;
  m_daySearch.channels = channels;
  m_daySearch.answers.resize(channels.size());
  m_paneChannels.assign(PoolSize(), -1);

  auto connection = GetDeviceConnectionTable().FindById(deviceId);
  const uint8_t uiType = connection ? connection->DeviceInfo().uiType : 0;
  DaDedRecordQueryExInfo query{};
  query.kind = DADED_QUERY_DAY;
  query.begin = MakeSdkTime(date, begin);
  query.end = MakeSdkTime(date, end);
  query.recordTypeMask = RecordTypeMask(uiType, mode, recordType);
  query.callback = OnDayRecordFound;
  query.streamType = static_cast<uint8_t>(m_streamType);
  for (size_t i = 0; i < channels.size(); ++i) {
    m_paneChannels[i] = static_cast<int32_t>(channels[i]);
    bool sent = false;
    if (connection) {
      query.channel = channels[i];
      query.user =
          record_search::DayTicket(this, m_hWnd, m_daySearch.tag, static_cast<uint32_t>(i));
      sent = DaDedAsyncQueryRecordEx(connection->LoginHandle(), &query) != 0;
      if (!sent) record_search::DropTicket(query.user);
    }
    // A channel the device will not answer is answered now, so the search
    // still ends with its event.
    if (!sent) EndSearchChannel(i, {});
  }
  return MakeResultCode(connection ? kReplyOk : kReplyFailed);
}

void CPlayBackDlg::OnDaySearchAnswered(uintptr_t ticket) {
  std::optional<DayChannelAnswer> answer = record_search::TakeDayAnswer(ticket);
  if (!answer || answer->search != m_daySearch.tag) return;
  EndSearchChannel(answer->index, std::move(answer->segments));
}

void CPlayBackDlg::EndSearchChannel(size_t index, std::vector<DaDedRecordSegment> segments) {
  if (index >= m_daySearch.answers.size() || m_daySearch.answers[index]) return;
  // A channel without recordings leaves its pane nothing to play.
  if (segments.empty() && index < m_paneChannels.size()) m_paneChannels[index] = -1;
  m_daySearch.answers[index] = std::move(segments);
  if (++m_daySearch.answered < m_daySearch.channels.size()) return;
  std::vector<DaySearchEntry> entries;
  entries.reserve(m_daySearch.channels.size());
  for (size_t i = 0; i < m_daySearch.channels.size(); ++i) {
    entries.push_back(DaySearchEntry{m_daySearch.channels[i], &*m_daySearch.answers[i]});
  }
  PostWebEventText(EventTarget(), DaySearchEventText(entries));
  // The page has the segments now; the search keeps only what it asked.
  m_daySearch.answers.clear();
}
