// The playback dialog's record searches: a month search posts one page
// event per day found; a day search asks each channel of "chnArr", collects
// the answers on the dialog's thread and posts one event for the whole
// search, assigning channel "chnArr"[i] to pane i.
#include <algorithm>

#include "base/device_connection_table.h"
#include "base/event_path.h"
#include "base/json_text.h"
#include "base/protocol.h"
#include "base/request_fields.h"
#include "platform/sys/diag_log.h"
#include "video/dialog_helpers.h"
#include "video/playback_dlg.h"
#include "video/record_search.h"

std::u16string CPlayBackDlg::QueryMonthRecords(const Json::Value& data) {
  // Without the window there is no owner to post the days to.
  if (!m_hWnd || !EventTarget()) return MakeResultCode(kReplyNoPanes);
  auto connection = GetDeviceConnectionTable().FindById(NeedConnectionId(data));
  if (!connection) return MakeResultCode(kReplyFailed);
  const Json::Value& time = JsonMember(data, "RecordTime");
  const Json::Value& begin = JsonMember(time, "Begin");
  const Json::Value& end = JsonMember(time, "End");
  RecordDate last{static_cast<uint16_t>(JsonReadUInt(end, "Year", 0)), ReadByte(end, "Month"),
                  ReadByte(end, "Day")};
  // Pages ask for day 31 of every month: the search runs to the month's
  // last day, which a device takes, instead of a date it refuses.
  last.day = std::min(last.day, LastDayOfMonth(last.year, last.month));
  DaDedRecordQueryInfo query{};
  query.kind = DADED_QUERY_MONTH;
  query.channel = 0xFFFFFFFF;
  query.begin = MakeSdkTime(RecordDate{static_cast<uint16_t>(JsonReadUInt(begin, "Year", 0)),
                                       ReadByte(begin, "Month"), 1},
                            RecordClock{});
  query.end = EndOfDay(last, 0);
  query.recordTypeMask = MapRecordType(JsonReadUInt(data, "RecordType", 0));
  query.callback = OnMonthRecordFound;
  // Each search has a ticket of its own, dropped at its time limit: a day
  // the device names later is not posted.
  query.user = record_search::MonthTicket(this, EventTarget());
  if (DaDedAsyncQueryRecord(connection->LoginHandle(), &query) == 0) {
    KY_LOG(kWarn, "device", "DaDedAsyncQueryRecord failed");
    record_search::DropTicket(query.user);
    return MakeResultCode(kReplyFailed);
  }
  m_monthSearches.push_back(MonthSearch{query.user, ::GetTickCount() + kSearchTimeLimitMs});
  if (m_monthSearches.size() == 1) SetTimer(kTimerMonthSearchLimit, kSearchTimeLimitMs);
  return MakeResultCode(kReplyOk);
}

void CPlayBackDlg::ExpireMonthSearches() {
  const DWORD now = ::GetTickCount();
  // Deadlines come in the order of the searches; the difference reads
  // right across the clock's wrap.
  while (!m_monthSearches.empty() &&
         static_cast<int32_t>(m_monthSearches.front().deadline - now) <= 0) {
    record_search::DropTicket(m_monthSearches.front().ticket);
    m_monthSearches.pop_front();
  }
  if (m_monthSearches.empty()) {
    KillTimer(kTimerMonthSearchLimit);
  } else {
    SetTimer(kTimerMonthSearchLimit, m_monthSearches.front().deadline - now);
  }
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

  const int32_t deviceId = NeedConnectionId(data);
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
  KillTimer(kTimerDaySearchLimit);
  m_daySearch = DaySearch{};
  m_daySearch.tag = m_nextSearchTag++;
  m_daySearch.deviceId = deviceId;
  m_daySearch.channels = channels;
  m_daySearch.tickets.assign(channels.size(), nullptr);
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
  bool anySent = false;
  for (size_t i = 0; i < channels.size(); ++i) {
    m_paneChannels[i] = static_cast<int32_t>(channels[i]);
    bool sent = false;
    if (connection) {
      query.channel = channels[i];
      query.user =
          record_search::DayTicket(this, m_hWnd, m_daySearch.tag, static_cast<uint32_t>(i));
      sent = DaDedAsyncQueryRecordEx(connection->LoginHandle(), &query) != 0;
      if (sent) {
        m_daySearch.tickets[i] = query.user;
      } else {
        KY_LOG(kWarn, "device", "DaDedAsyncQueryRecordEx channel %u failed",
               static_cast<unsigned>(query.channel));
        record_search::DropTicket(query.user);
      }
    }
    anySent = anySent || sent;
    // A channel the device will not answer is answered now, so the search
    // still ends with its event.
    if (!sent) EndSearchChannel(i, {}, true);
  }
  // A device that never answers does not keep the page waiting.
  if (anySent) SetTimer(kTimerDaySearchLimit, kSearchTimeLimitMs);
  // A device that refused every channel (a camera records nothing) is a
  // refused search, as its month search is; the event has come all the same.
  const bool asked = anySent || channels.empty();
  return MakeResultCode(connection && asked ? kReplyOk : kReplyFailed);
}

void CPlayBackDlg::OnDaySearchAnswered(uintptr_t ticket) {
  std::optional<DayChannelAnswer> answer = record_search::TakeDayAnswer(ticket);
  if (!answer || answer->search != m_daySearch.tag) return;
  EndSearchChannel(answer->index, std::move(answer->segments), true);
}

void CPlayBackDlg::EndSearchChannel(size_t index, std::vector<DaDedRecordSegment> segments,
                                    bool answered) {
  if (index >= m_daySearch.answers.size() || m_daySearch.answers[index]) return;
  // A channel the device said has no recordings leaves its pane nothing to
  // play. One cut off before its answer (a logout, the time limit) keeps its
  // pane's channel: what it holds is unknown, not nothing, and a play of it
  // must not hang on whether the answer came before the cut.
  if (answered && segments.empty() && index < m_paneChannels.size()) m_paneChannels[index] = -1;
  m_daySearch.answers[index] = std::move(segments);
  m_daySearch.tickets[index] = nullptr;
  if (++m_daySearch.answered < m_daySearch.channels.size()) return;
  KillTimer(kTimerDaySearchLimit);
  std::vector<DaySearchEntry> entries;
  entries.reserve(m_daySearch.channels.size());
  for (size_t i = 0; i < m_daySearch.channels.size(); ++i) {
    entries.push_back(DaySearchEntry{m_daySearch.channels[i], &*m_daySearch.answers[i]});
  }
  PostWebEventText(EventTarget(), DaySearchEventText(entries));
  // The page has the segments now; the search keeps only what it asked.
  m_daySearch.answers.clear();
}

void CPlayBackDlg::EndDaySearch() {
  for (size_t i = 0; i < m_daySearch.answers.size(); ++i) {
    if (m_daySearch.answers[i]) continue;
    std::vector<DaDedRecordSegment> segments;
    bool answered = false;
    if (void* ticket = m_daySearch.tickets[i]) {
      // The device's end may already wait in the queue; a channel still
      // out is cut off and its late answer dropped.
      std::optional<DayChannelAnswer> answer =
          record_search::TakeDayAnswer(reinterpret_cast<uintptr_t>(ticket));
      if (answer) {
        segments = std::move(answer->segments);
        answered = true;
      } else {
        record_search::DropTicket(ticket);
      }
    }
    EndSearchChannel(i, std::move(segments), answered);
  }
}
