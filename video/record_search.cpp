/*
 * Converts the page's record type choices into device masks, keeps the ticket book that links
 * device search callbacks to their searches, and writes the day search's page event as text. A
 * search registers a Ticket through MonthTicket or DayTicket and gives the returned number to the
 * device as its user value. The callbacks look that number up under the book's mutex. Month
 * answers are posted at once as page events. Day answers collect in the ticket until the end call;
 * then the dialog takes them with TakeDayAnswer.
 */
#include "video/record_search.h"

#include <charconv>
#include <cstring>
#include <mutex>
#include <unordered_map>

#include "base/event_path.h"
#include "base/json_text.h"
#include "base/protocol.h"
#include "platform/sys/diag_log.h"

uint32_t MapRecordType(uint32_t index) {
  // Index 0 asks for every type. Indexes 5 and 6 both give 0x10, and an index of 20 or more gives
  // 0.
  static constexpr uint32_t kMasks[] = {
      0xFFFFFFFF, 0x1,   0x2,   0x4,   0x8, 0x10, 0x10, 0x20,   0x40,    0x80,
      0x100,      0x200, 0x400, 0x800, 0,   0,    0,    0x8000, 0x10000, 0x7FFFFFFF,
  };
  return index < std::size(kMasks) ? kMasks[index] : 0;
}

uint32_t MapRecordTypeBits(uint32_t bits) {
  // What each bit of the page's set adds; bit 0 asks for everything.
  static constexpr uint32_t kAdds[] = {
      0xFFFFFFFF, 0x1,   0x2,   0x2,  0x4,   0x10,  0x8, 0x10,  0x20, 0x80,  0x100,
      0x40,       0x400, 0x800, 0x80, 0x100, 0x200, 0,   0x400, 0,    0x800,
  };
  // Each set bit below 21 ORs in its entry; higher bits add nothing. Example: bits 0x6 (bits 1 and
  // 2) give 0x1 | 0x2 = 0x3, and any value with bit 0 set gives 0xFFFFFFFF.
  uint32_t mask = 0;
  for (uint32_t k = 0; k < std::size(kAdds); ++k) {
    if (bits & (1u << k)) mask |= kAdds[k];
  }
  return mask;
}

uint32_t RecordTypeMask(uint8_t uiType, uint32_t mode, uint32_t recordType) {
  if (uiType == kUiTypePlainMask) return recordType;
  return mode == 1 ? MapRecordTypeBits(recordType) : MapRecordType(recordType);
}

uint8_t LastDayOfMonth(uint16_t year, uint8_t month) {
  static constexpr uint8_t kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 31;
  // Gregorian rule: year 100 is not a leap year but year 400 is, so February gives 28 and 29 for
  // them.
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

namespace record_search {
namespace {

// One search's bookkeeping: the owner that may drop it and the window to tell. A day ticket also
// holds its search number, the channel's place, the segments collected so far, and whether the
// device has sent its end.
struct Ticket {
  const void* owner = nullptr;
  HWND window = nullptr;
  bool day = false;
  bool ended = false;
  uint64_t search = 0;
  uint32_t index = 0;
  std::vector<DaDedRecordSegment> segments;
};

struct Book {
  std::mutex mu;
  // Numbers start at 1 and only grow, so a late answer never meets a number given to a newer
  // search, and a null user value is never a ticket.
  uint64_t next = 1;
  std::unordered_map<uint64_t, Ticket> tickets;
};

Book& TheBook() {
  static Book* book = new Book;  // callbacks may come during process exit
  return *book;
}

void* AsUser(uint64_t number) { return reinterpret_cast<void*>(static_cast<uintptr_t>(number)); }
uint64_t FromUser(void* user) { return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(user)); }

// Adds the ticket under the lock and returns its number as the user pointer that the device
// library hands back.
void* Open(Ticket ticket) {
  Book& book = TheBook();
  std::lock_guard lock(book.mu);
  const uint64_t number = book.next++;
  book.tickets.emplace(number, std::move(ticket));
  return AsUser(number);
}

}  // namespace

void* MonthTicket(const void* owner, HWND eventWindow) {
  Ticket ticket;
  ticket.owner = owner;
  ticket.window = eventWindow;
  return Open(std::move(ticket));
}

void* DayTicket(const void* owner, HWND dialog, uint64_t search, uint32_t index) {
  Ticket ticket;
  ticket.owner = owner;
  ticket.window = dialog;
  ticket.day = true;
  ticket.search = search;
  ticket.index = index;
  return Open(std::move(ticket));
}

std::optional<DayChannelAnswer> TakeDayAnswer(uintptr_t number) {
  Book& book = TheBook();
  std::lock_guard lock(book.mu);
  auto it = book.tickets.find(number);
  // A ticket that is still collecting, and any month ticket, is left in place.
  if (it == book.tickets.end() || !it->second.day || !it->second.ended) return std::nullopt;
  DayChannelAnswer answer{it->second.search, it->second.index, std::move(it->second.segments)};
  book.tickets.erase(it);
  return answer;
}

void DropTicket(void* user) {
  Book& book = TheBook();
  std::lock_guard lock(book.mu);
  book.tickets.erase(FromUser(user));
}

void DropDayTickets(const void* owner) {
  Book& book = TheBook();
  std::lock_guard lock(book.mu);
  // The owner's month tickets stay, so a running month search is not cut off by a new day search.
  std::erase_if(book.tickets, [owner](const auto& entry) {
    return entry.second.owner == owner && entry.second.day;
  });
}

void DropTickets(const void* owner) {
  Book& book = TheBook();
  std::lock_guard lock(book.mu);
  std::erase_if(book.tickets, [owner](const auto& entry) { return entry.second.owner == owner; });
}

size_t OpenTicketCount() {
  Book& book = TheBook();
  std::lock_guard lock(book.mu);
  return book.tickets.size();
}

}  // namespace record_search

void OnMonthRecordFound(const void* record, void* user) {
  if (!record) return;
  try {
    HWND target = nullptr;
    {
      record_search::Book& book = record_search::TheBook();
      std::lock_guard lock(book.mu);
      // Day tickets and dropped tickets are ignored here. The window is copied out so the lock is
      // released before posting, and the ticket stays because each day found calls again.
      auto it = book.tickets.find(record_search::FromUser(user));
      if (it == book.tickets.end() || it->second.day) return;
      target = it->second.window;
    }
    DaDedRecordSegment day{};
    // The record is copied as one DaDedRecordSegment; only its begin date goes to the page.
    std::memcpy(&day, record, sizeof day);
    Json::Value event(Json::objectValue);
    event["MainType"] = kEventPlaybackPane;
    event["SubType"] = kPlaybackMonthDay;
    event["Data"]["Year"] = day.begin.year;
    event["Data"]["Month"] = day.begin.month;
    event["Data"]["Day"] = day.begin.day;
    PostWebEventText(target, JsonWriteW(event));
  } catch (...) {
    kyplat::LogCaught("record-search-callback");
    // Never unwind into the device library's thread.
  }
}

void OnDayRecordFound(const void* record, void* user) {
  try {
    HWND announce = nullptr;
    const uint64_t number = record_search::FromUser(user);
    {
      record_search::Book& book = record_search::TheBook();
      std::lock_guard lock(book.mu);
      auto it = book.tickets.find(number);
      if (it == book.tickets.end() || !it->second.day || it->second.ended) return;
      // Each non-null record is a segment appended under the lock. A null record ends the
      // channel's answer, and any later call for that ticket is ignored.
      if (record) {
        DaDedRecordSegment segment;
        std::memcpy(&segment, record, sizeof segment);
        it->second.segments.push_back(segment);
        return;
      }
      it->second.ended = true;
      announce = it->second.window;
    }
    // The dialog takes the answer on its own thread; a dialog that is gone
    // drops its tickets, so nothing is left behind when the post fails.
    if (!::PostMessageW(announce, WM_DAY_SEARCH_ANSWERED, static_cast<WPARAM>(number), 0)) {
      record_search::TakeDayAnswer(static_cast<uintptr_t>(number));
    }
  } catch (...) {
    kyplat::LogCaught("day-search-callback");
  }
}

namespace {

void AppendAscii(std::u16string& out, std::string_view text) {
  out.append(text.begin(), text.end());
}

void AppendNumber(std::u16string& out, uint32_t value) {
  char digits[10];
  // Ten chars hold any uint32_t, the largest being 4294967295.
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  out.append(digits, end);
}

void AppendTime(std::u16string& out, const DaDedSdkTime& t) {
  // Keys are written in alphabetical order; any key added must keep that order.
  AppendAscii(out, "{\"Day\":");
  AppendNumber(out, t.day);
  AppendAscii(out, ",\"Hour\":");
  AppendNumber(out, t.hour);
  AppendAscii(out, ",\"Minute\":");
  AppendNumber(out, t.minute);
  AppendAscii(out, ",\"Month\":");
  AppendNumber(out, t.month);
  AppendAscii(out, ",\"Reserved\":");
  AppendNumber(out, t.reserved);
  AppendAscii(out, ",\"Second\":");
  AppendNumber(out, t.second);
  AppendAscii(out, ",\"Year\":");
  AppendNumber(out, t.year);
  out.push_back(u'}');
}

}  // namespace

void AppendSegmentJson(std::u16string& out, const DaDedRecordSegment& segment) {
  // The idle download state: the page may queue the segment for download.
  AppendAscii(out, "{\"Begin\":");
  AppendTime(out, segment.begin);
  AppendAscii(out, ",\"DownloadRecord\":0,\"End\":");
  AppendTime(out, segment.end);
  AppendAscii(out, ",\"Size\":");
  AppendNumber(out, segment.size);
  AppendAscii(out, ",\"Status\":101,\"Type\":");
  AppendNumber(out, segment.recordType);
  out.push_back(u'}');
}

// The envelope below is literal text, so this stops the build if either constant changes.
static_assert(kEventPlaybackPane == 2 && kPlaybackDaySearch == 13, "the event's envelope below");

std::u16string DaySearchEventText(const std::vector<DaySearchEntry>& entries) {
  size_t segments = 0;
  for (const DaySearchEntry& entry : entries) {
    if (entry.segments) segments += entry.segments->size();
  }
  std::u16string out;
  // This is only a capacity guess per channel and per segment; longer text still grows the string.
  out.reserve(64 + entries.size() * 48 + segments * 240);
  AppendAscii(out, "{\"Data\":[");
  for (size_t i = 0; i < entries.size(); ++i) {
    const DaySearchEntry& entry = entries[i];
    if (i != 0) out.push_back(u',');
    AppendAscii(out, "{\"Channel\":");
    AppendNumber(out, entry.channel);
    // A null pointer and an empty vector both give Code 3. Example: channel 2 with no segments
    // writes {"Channel":2,"Code":3,"Data":null}.
    const bool found = entry.segments && !entry.segments->empty();
    if (!found) {
      AppendAscii(out, ",\"Code\":3,\"Data\":null}");
      continue;
    }
    AppendAscii(out, ",\"Code\":0,\"Data\":[");
    bool first = true;
    for (const DaDedRecordSegment& segment : *entry.segments) {
      if (!first) out.push_back(u',');
      first = false;
      AppendSegmentJson(out, segment);
    }
    AppendAscii(out, "]}");
  }
  // The top-level keys after Data are in sorted order too, and the text ends with a newline.
  AppendAscii(out, "],\"MainType\":2,\"SubType\":13}\n");
  return out;
}
