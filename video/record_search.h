// Record search on a device: the page's record types as the device's mask,
// the callbacks of the month and day searches, and the tickets that tie an
// answer of the device to the search that asked for it.
//
// A search's user value is a ticket number, never an object: an answer that
// comes after its search was replaced, or after its dialog went, finds no
// ticket and is dropped. The day search's answers are collected under the
// ticket on the device's thread and handed to the dialog's own thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/daded/DaDed.h"
#include "platform/win/win32.h"

// The device's mask for a record type index of the page.
uint32_t MapRecordType(uint32_t index);
// The device's mask for a set of record type bits of the page.
uint32_t MapRecordTypeBits(uint32_t bits);
// The mask for a record search or play: a device of UiType 50 takes the
// page's value as it is; bit-set mode (1) maps bits, otherwise an index.
uint32_t RecordTypeMask(uint8_t uiType, uint32_t mode, uint32_t recordType);
inline constexpr uint8_t kUiTypePlainMask = 50;

// The last day of a month (28 to 31); 31 for a month that is not 1 to 12.
uint8_t LastDayOfMonth(uint16_t year, uint8_t month);

// Posted to a dialog's window once the device has answered one channel of
// a day search; wParam is the channel's ticket.
constexpr UINT WM_DAY_SEARCH_ANSWERED = WM_APP + 1;

// One channel of a day search, as the dialog takes it.
struct DayChannelAnswer {
  uint64_t search = 0;  // the search that asked
  uint32_t index = 0;   // the channel's place in the search
  std::vector<DaDedRecordSegment> segments;
};

namespace record_search {

// The user value of a month search: each day found is posted to
// eventWindow as a page event. `owner` only names who may drop it.
void* MonthTicket(const void* owner, HWND eventWindow);
// The user value of channel `index` of day search `search`; its answer is
// announced to `dialog`.
void* DayTicket(const void* owner, HWND dialog, uint64_t search, uint32_t index);
// The answer of a day ticket that has ended; nothing for a ticket that is
// gone or still open. The ticket is gone afterwards.
std::optional<DayChannelAnswer> TakeDayAnswer(uintptr_t ticket);
// Drops one ticket (its search could not be sent).
void DropTicket(void* user);
// Drops the owner's day tickets (a new search replaces the old one).
void DropDayTickets(const void* owner);
// Drops every ticket of the owner (it goes away).
void DropTickets(const void* owner);
// Tickets not dropped or taken yet (leak checks in tests).
size_t OpenTicketCount();

}  // namespace record_search

// DaDed's callbacks of the searches (device threads); user is a ticket.
void OnMonthRecordFound(const void* record, void* user);
void OnDayRecordFound(const void* record, void* user);

// The page's JSON object of a segment, written compactly with sorted keys
// (as the JSON writer would), appended to out.
void AppendSegmentJson(std::u16string& out, const DaDedRecordSegment& segment);
// The day search's page event: one entry per channel asked, in order, with
// the channel's segments or null for a channel without any.
struct DaySearchEntry {
  uint32_t channel = 0;
  const std::vector<DaDedRecordSegment>* segments = nullptr;  // null or empty: Code 3
};
std::u16string DaySearchEventText(const std::vector<DaySearchEntry>& entries);
