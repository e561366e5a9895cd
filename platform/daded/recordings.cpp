/*
 * Turns a profile's "recordings" JSON into a RecordingPlan and expands that plan into concrete
 * recorded segments. Read checks every key and range, fills the download settings and builds one
 * Rule per segment entry. Segments lays each rule on its day offsets and fixed dates for each
 * channel, then sorts the result and drops duplicates. Recorded keeps the segments whose type
 * matches a mask, clips them to a time window and merges overlaps. Read must run before the other
 * two; the caller passes in the day counted as today, which it can take from DeviceToday, and
 * tests can pin that day through the shared g_pinnedToday.
 */
#include "platform/daded/recordings.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <ctime>
#include <limits>

#include "platform/daded/refusal.h"

namespace daded_standin {
namespace {

struct TypeName {
  const char* name;
  std::uint32_t bit;
};

// Each name maps to one bit, so a segment's type can be tested against a mask that combines
// several types.
constexpr TypeName kTypes[] = {{"continuous", 0x1},     {"alarm", 0x2},
                               {"motion", 0x4},         {"manual", 0x8},
                               {"analytics", 0x10},     {"pir", 0x20},
                               {"face", 0x40},          {"human", 0x80},
                               {"vehicle", 0x100},      {"perimeter", 0x200},
                               {"lineCrossing", 0x400}, {"sound", 0x800},
                               {"objectLeft", 0x8000},  {"peopleCounting", 0x10000}};

// "HH:MM:SS" to seconds of the day.
bool ReadClock(const Json::Value& v, std::int64_t* seconds) {
  // A non-string, including the null of a missing key, is refused, which makes begin and end
  // required in every segment.
  if (!v.isString()) return false;
  unsigned h = 0, m = 0, s = 0;
  char tail = 0;
  // The trailing %c only matches when something follows the seconds, so a count of 3 means the
  // whole text was consumed; one-digit fields such as "7:5:0" are accepted too.
  if (std::sscanf(v.asCString(), "%2u:%2u:%2u%c", &h, &m, &s, &tail) != 3) return false;
  if (h > 23 || m > 59 || s > 59) return false;
  *seconds = h * 3600 + m * 60 + s;
  return true;
}

// Accepts a JSON bool (as 0 or 1), a non-negative integer, or a decimal or 0x-prefixed hexadecimal
// string, then checks the inclusive range low..high; e.g. "0x10" with range 1..30 gives 16.
bool ReadUnsigned(const Json::Value& v, std::uint64_t low, std::uint64_t high, std::uint64_t* out) {
  std::uint64_t value = 0;
  if (v.isBool()) {
    value = v.asBool() ? 1 : 0;
  } else if (v.isIntegral()) {
    if (v.isInt64() && v.asInt64() < 0) return false;
    value = v.asUInt64();
  } else if (v.isString()) {
    const std::string text = v.asString();
    char* end = nullptr;
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    value = std::strtoull(text.c_str() + (hex ? 2 : 0), &end, hex ? 16 : 10);
    // strtoull would read an empty string as 0 and wrap a leading minus to a huge value, so both
    // are refused here; end must sit on the terminator, so "12abc" or a bare "0x" fails.
    if (text.empty() || end == nullptr || *end != '\0' || text[0] == '-') return false;
  } else {
    return false;
  }
  if (value < low || value > high) return false;
  *out = value;
  return true;
}

// A known name wins; any other string, and any number, must be a whole number from 1 to
// 0xFFFFFFFF, so "0x2" and 2 both mean alarm while 0 is refused.
bool ReadRecordType(const Json::Value& v, std::uint32_t* type) {
  if (v.isString()) {
    if (auto named = RecordTypeByName(v.asString())) {
      *type = *named;
      return true;
    }
  }
  std::uint64_t value = 0;
  if (!ReadUnsigned(v, 1, 0xFFFFFFFFu, &value)) return false;
  *type = static_cast<std::uint32_t>(value);
  return true;
}

// Accepts only years 1970 to 2100 and gives the day count since 1970-01-01; e.g. "1970-01-02"
// gives 1.
bool ReadDate(const std::string& text, std::int64_t* days) {
  int y = 0;
  unsigned m = 0, d = 0;
  char tail = 0;
  if (std::sscanf(text.c_str(), "%4d-%2u-%2u%c", &y, &m, &d, &tail) != 3) return false;
  if (y < 1970 || y > 2100 || m < 1 || m > 12 || d < 1 || d > 31) return false;
  *days = DaysFromCivil(y, m, d);
  int yy;
  unsigned mm, dd;
  // Converting back exposes dates that pass the field ranges but are missing from the calendar:
  // 2023-02-29 comes back as March 1 and is refused.
  CivilFromDays(*days, &yy, &mm, &dd);
  return mm == m && dd == d;  // 2024-02-30 does not exist
}

// The int64 minimum marks "not pinned"; the value is atomic so a test thread can pin or unpin
// while other threads read it.
std::atomic<std::int64_t> g_pinnedToday{std::numeric_limits<std::int64_t>::min()};

}  // namespace

// Exact, case-sensitive match over kTypes in order; nullopt for any other name.
std::optional<std::uint32_t> RecordTypeByName(const std::string& name) {
  for (const TypeName& t : kTypes)
    if (name == t.name) return t.bit;
  return std::nullopt;
}

bool RecordingPlan::Read(const Json::Value& recordings, unsigned channelCount, std::string* error) {
  // Everything is reset first, so a null value yields an empty plan with default download
  // settings, and a second call never adds to the rules of the first.
  rules_.clear();
  channelCount_ = channelCount;
  download_ = DownloadSettings{};
  if (recordings.isNull()) return true;
  if (!recordings.isObject()) return Fail(error, "\"recordings\" must be an object");
  for (const std::string& key : recordings.getMemberNames()) {
    // Top-level keys are checked before anything is read, so a misspelt key fails even when the
    // rest is valid.
    if (key != "segments" && key != "download") return Fail(error, "unknown key: " + key);
  }
  const Json::Value& download = recordings["download"];
  if (!download.isNull()) {
    if (!download.isObject()) return Fail(error, "\"download\" must be an object");
    for (const std::string& key : download.getMemberNames()) {
      std::uint32_t* field = nullptr;
      // The defaults low 1 and high 0 are kept only by branches that set high alone: fps ends up
      // 1..30 and maxFrames 1..100000.
      std::uint64_t low = 1, high = 0;
      if (key == "bytesPerSecond") {
        field = &download_.bytesPerSecond, low = 0, high = 1000000000;
      } else if (key == "width" || key == "height") {
        field = key == "width" ? &download_.width : &download_.height, low = 16, high = 1920;
      } else if (key == "fps") {
        field = &download_.fps, high = 30;
      } else if (key == "maxFrames") {
        field = &download_.maxFrames, high = 100000;
      } else {
        return Fail(error, "download: unknown key: " + key);
      }
      std::uint64_t value = 0;
      if (!ReadUnsigned(download[key], low, high, &value) ||
          (key == "bytesPerSecond" && value != 0 && value < 1000)) {
        return Fail(error, "download: \"" + key + "\" must be a whole number from " +
                               std::to_string(low) + " to " + std::to_string(high));
      }
      *field = static_cast<std::uint32_t>(value);
    }
    // Even sizes: the encoder halves the colour planes.
    download_.width &= ~1u;
    // Rounding down to even keeps the 16 minimum: 17 becomes 16, 1919 becomes 1918.
    download_.height &= ~1u;
  }
  const Json::Value& segments = recordings["segments"];
  if (segments.isNull()) return true;
  if (!segments.isArray()) return Fail(error, "\"segments\" must be an array");
  for (Json::ArrayIndex i = 0; i < segments.size(); ++i) {
    const Json::Value& s = segments[i];
    const std::string where = "segments[" + std::to_string(i) + "]: ";
    if (!s.isObject()) return Fail(error, where + "must be an object");
    Rule rule;
    for (const std::string& key : s.getMemberNames()) {
      if (key != "channels" && key != "days" && key != "begin" && key != "end" && key != "type" &&
          key != "every" && key != "length") {
        return Fail(error, where + "unknown key: " + key);
      }
    }
    // Both times are required and end must be strictly later, so a segment always lies within one
    // day and never crosses midnight; the latest possible end is 23:59:59.
    if (!ReadClock(s["begin"], &rule.beginSec) || !ReadClock(s["end"], &rule.endSec) ||
        rule.endSec <= rule.beginSec) {
      return Fail(error,
                  where + "\"begin\" and \"end\" must be times \"HH:MM:SS\", end after begin");
    }
    // A missing type keeps the Rule default of 1, continuous.
    if (s.isMember("type") && !ReadRecordType(s["type"], &rule.type)) {
      return Fail(error, where + "\"type\" must be a record type name or a number from 1");
    }
    if (s.isMember("channels")) {
      const Json::Value& list = s["channels"];
      if (!list.isArray()) return Fail(error, where + "\"channels\" must be an array");
      for (const Json::Value& c : list) {
        std::uint64_t channel = 0;
        // With channelCount 0 the range collapses to 0..0, so the extra test refuses channel 0 as
        // well; no channel entry is accepted for a device without channels.
        if (!ReadUnsigned(c, 0, channelCount == 0 ? 0 : channelCount - 1, &channel) ||
            channelCount == 0) {
          return Fail(error, where + "a channel must be below ChannelNum");
        }
        rule.channels.push_back(static_cast<std::uint32_t>(channel));
      }
    }
    if (s.isMember("days")) {
      const Json::Value& list = s["days"];
      if (!list.isArray()) return Fail(error, where + "\"days\" must be an array");
      for (const Json::Value& d : list) {
        std::int64_t date = 0;
        // Integers within ±3660 are day offsets from today and date strings become absolute day
        // counts; an empty array leaves the rule without days, so it yields no segments.
        if (d.isIntegral() && d.asInt64() >= -3660 && d.asInt64() <= 3660) {
          rule.offsets.push_back(d.asInt64());
        } else if (d.isString() && ReadDate(d.asString(), &date)) {
          rule.dates.push_back(date);
        } else {
          return Fail(error, where + "a day is an offset from today or a date \"YYYY-MM-DD\"");
        }
      }
    } else {
      // Without "days" a rule applies to today only.
      rule.offsets.push_back(0);
    }
    const bool hasEvery = s.isMember("every"), hasLength = s.isMember("length");
    if (hasEvery || hasLength) {
      std::uint64_t every = 0, length = 0;
      // Once either is given both are required; every is 1 to 86400 seconds and length 1 to every,
      // so the pieces of one rule never overlap.
      if (!hasEvery || !hasLength || !ReadUnsigned(s["every"], 1, 86400, &every) ||
          !ReadUnsigned(s["length"], 1, every, &length)) {
        return Fail(error,
                    where + "\"every\" and \"length\" go together: seconds, length <= every");
      }
      rule.every = static_cast<std::int64_t>(every);
      rule.length = static_cast<std::int64_t>(length);
    }
    rules_.push_back(std::move(rule));
  }
  return true;
}

// Builds the segments of every rule that fall in the day range; sorting and de-duplication make
// the result independent of rule order.
std::vector<RecordedSegment> RecordingPlan::Segments(std::int64_t firstDay, std::int64_t lastDay,
                                                     std::int64_t today,
                                                     std::optional<std::uint32_t> channel) const {
  std::vector<RecordedSegment> out;
  // Adds one rule's segments for one day on each channel that passes both the requested channel
  // and the rule's channel list.
  auto add = [&](const Rule& rule, std::int64_t day) {
    if (day < firstDay || day > lastDay) return;
    const std::int64_t base = day * kMsPerDay;
    for (std::uint32_t c = 0; c < channelCount_; ++c) {
      if (channel && *channel != c) continue;
      if (!rule.channels.empty() &&
          std::find(rule.channels.begin(), rule.channels.end(), c) == rule.channels.end())
        continue;
      if (rule.every == 0) {
        out.push_back({c, base + rule.beginSec * 1000, base + rule.endSec * 1000, rule.type});
        continue;
      }
      // Pieces start every `every` seconds from begin and the last is cut at end; e.g. begin 3600
      // s, end 6100 s, every 1000, length 1000 give pieces from 3600, 4600 and 5600 s, the last
      // ending at 6100 s.
      for (std::int64_t s = rule.beginSec; s < rule.endSec; s += rule.every) {
        const std::int64_t e = std::min(s + rule.length, rule.endSec);
        out.push_back({c, base + s * 1000, base + e * 1000, rule.type});
      }
    }
  };
  for (const Rule& rule : rules_) {
    for (std::int64_t offset : rule.offsets) add(rule, today + offset);
    for (std::int64_t date : rule.dates) add(rule, date);
  }
  // Sorting on all four fields puts identical segments next to each other, which std::unique below
  // needs.
  std::sort(out.begin(), out.end(), [](const RecordedSegment& a, const RecordedSegment& b) {
    if (a.channel != b.channel) return a.channel < b.channel;
    if (a.beginMs != b.beginMs) return a.beginMs < b.beginMs;
    if (a.type != b.type) return a.type < b.type;
    return a.endMs < b.endMs;
  });
  // The same segment named twice (two rules, or one day given twice) is one.
  out.erase(std::unique(out.begin(), out.end(),
                        [](const RecordedSegment& a, const RecordedSegment& b) {
                          return a.channel == b.channel && a.beginMs == b.beginMs &&
                                 a.endMs == b.endMs && a.type == b.type;
                        }),
            out.end());
  return out;
}

// Returns the recorded spans of one channel within [beginMs, endMs) whose type shares a bit with
// mask.
std::vector<std::pair<std::int64_t, std::int64_t>> RecordingPlan::Recorded(
    std::uint32_t channel, std::uint32_t mask, std::int64_t beginMs, std::int64_t endMs,
    std::int64_t today) const {
  std::vector<std::pair<std::int64_t, std::int64_t>> pieces;
  if (endMs <= beginMs) return pieces;
  // endMs - 1 stops a window that ends exactly at midnight from pulling in the next day.
  for (const RecordedSegment& s : Segments(DayOf(beginMs), DayOf(endMs - 1), today, channel)) {
    if ((s.type & mask) == 0) continue;
    const std::int64_t b = std::max(s.beginMs, beginMs);
    const std::int64_t e = std::min(s.endMs, endMs);
    if (b < e) pieces.emplace_back(b, e);
  }
  std::sort(pieces.begin(), pieces.end());
  std::vector<std::pair<std::int64_t, std::int64_t>> merged;
  for (const auto& piece : pieces) {
    // <= joins touching spans as well: [10,20) and [20,30) become [10,30).
    if (!merged.empty() && piece.first <= merged.back().second) {
      merged.back().second = std::max(merged.back().second, piece.second);
    } else {
      merged.push_back(piece);
    }
  }
  return merged;
}

// Howard Hinnant's civil-date algorithms.
std::int64_t DaysFromCivil(int year, unsigned month, unsigned day) {
  const int y = year - (month <= 2 ? 1 : 0);
  const int era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return static_cast<std::int64_t>(era) * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// Inverse of DaysFromCivil: undoes the 1970 shift, finds the era and the year within it, then the
// March-based month, which is mapped back to January-based; 0 gives 1970-01-01.
void CivilFromDays(std::int64_t z, int* year, unsigned* month, unsigned* day) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t y = static_cast<std::int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  *day = doy - (153 * mp + 2) / 5 + 1;
  *month = mp < 10 ? mp + 3 : mp - 9;
  *year = static_cast<int>(y + (*month <= 2 ? 1 : 0));
}

// Refuses out-of-range fields, then round-trips the date so a day such as April 31 fails; e.g.
// 1970-01-02 00:00:01 gives 86401000.
bool SdkTimeToMs(const DaDedSdkTime& t, std::int64_t* ms) {
  if (t.year < 1970 || t.month < 1 || t.month > 12 || t.day < 1 || t.day > 31 || t.hour > 23 ||
      t.minute > 59 || t.second > 59)
    return false;
  const std::int64_t days = DaysFromCivil(t.year, t.month, t.day);
  int y;
  unsigned m, d;
  CivilFromDays(days, &y, &m, &d);
  if (m != t.month || d != t.day) return false;
  *ms = days * kMsPerDay + (t.hour * 3600 + t.minute * 60 + t.second) * 1000LL;
  return true;
}

DaDedSdkTime SdkTimeFromMs(std::int64_t ms) {
  // DayOf floors, so for a negative ms the time of day stays within 0..86399 seconds; sub-second
  // milliseconds are dropped.
  const std::int64_t day = DayOf(ms);
  const std::int64_t inDay = (ms - day * kMsPerDay) / 1000;
  int y;
  unsigned m, d;
  CivilFromDays(day, &y, &m, &d);
  DaDedSdkTime t{};
  t.year = static_cast<std::uint16_t>(y);
  t.month = static_cast<std::uint8_t>(m);
  t.day = static_cast<std::uint8_t>(d);
  t.hour = static_cast<std::uint8_t>(inDay / 3600);
  t.minute = static_cast<std::uint8_t>(inDay / 60 % 60);
  t.second = static_cast<std::uint8_t>(inDay % 60);
  return t;
}

// A pinned day wins; otherwise the machine's local calendar date from localtime_r.
std::int64_t DeviceToday() {
  const std::int64_t pinned = g_pinnedToday.load();
  if (pinned != std::numeric_limits<std::int64_t>::min()) return pinned;
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return DaysFromCivil(local.tm_year + 1900, static_cast<unsigned>(local.tm_mon + 1),
                       static_cast<unsigned>(local.tm_mday));
}

// nullopt stores the sentinel, so DeviceToday goes back to the machine's date.
void PinDeviceToday(std::optional<std::int64_t> days) {
  g_pinnedToday.store(days.value_or(std::numeric_limits<std::int64_t>::min()));
}

}  // namespace daded_standin
