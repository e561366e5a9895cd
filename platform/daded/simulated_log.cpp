/*
 * Builds the simulated device log from a profile's "log" object and answers log queries from it.
 * DeviceLog::Parse turns each listed entry and each generated one into a fixed-size byte entry
 * laid out by the tables below, then sorts them by time, and Answer filters that sorted list into
 * one block. LogStore keeps one parsed DeviceLog per logged-in profile, parsed on the first query
 * for it, and lets a test replace the next answer with given bytes. LogStore's state sits behind
 * one mutex, and the query callback runs after it is released.
 */
#include "platform/daded/simulated_log.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <span>

#include "platform/daded/library_state.h"
#include "platform/daded/refusal.h"

namespace daded_standin {
namespace {

// ---- the entry layout ----
constexpr std::uint32_t kMinEntrySize = 16;
// Entry sizes run from 16 to 1024 bytes; the first 16 bytes hold the time, level, main type and
// operation, and every detail table below ends within kDetailBytes.
constexpr std::uint32_t kMaxEntrySize = 1024;
constexpr std::uint32_t kDetailBytes = 64;  // what the details of every kind fit in
constexpr std::size_t kLevelAt = 8;
constexpr std::size_t kMainTypeAt = 9;
constexpr std::size_t kOperationAt = 12;

enum class LogKind : std::uint8_t { kText, kU8, kS8, kU32, kTime };

// One detail field: its key in "LogInfo", its byte offset in the entry, how its value is written,
// and for text the most bytes it may take; no terminator is added, so a text of exactly width
// bytes fills the field.
struct LogField {
  const char* key;
  std::uint8_t offset;
  LogKind kind;
  std::uint8_t width;  // text bytes
};

// Offsets start at 16, after the common header, and in each table the last field ends at byte 64
// or earlier, e.g. 44 + 20 = 64 for IPaddr here.
constexpr LogField kTimeChange[] = {{"UserName", 16, LogKind::kText, 12},
                                    {"TimeSrc", 28, LogKind::kTime, 8},
                                    {"TimeDst", 36, LogKind::kTime, 8},
                                    {"IPaddr", 44, LogKind::kText, 20}};
constexpr LogField kLogin[] = {{"UserName", 16, LogKind::kText, 16},
                               {"IPaddr", 32, LogKind::kText, 32}};
constexpr LogField kRecord[] = {{"ChnID", 16, LogKind::kU32, 4}, {"Record", 20, LogKind::kU8, 1}};
constexpr LogField kUsers[] = {{"UserName", 16, LogKind::kText, 12},
                               {"DstUser", 28, LogKind::kText, 12},
                               {"IPaddr", 40, LogKind::kText, 24}};
constexpr LogField kPlayback[] = {{"UserName", 16, LogKind::kText, 16},
                                  {"StartTime", 32, LogKind::kTime, 8},
                                  {"EndTime", 40, LogKind::kTime, 8},
                                  {"IPaddr", 48, LogKind::kText, 16}};
constexpr LogField kDisk[] = {{"UserName", 16, LogKind::kText, 12},
                              {"HddID", 28, LogKind::kU32, 4},
                              {"SeriorNo", 32, LogKind::kText, 15},
                              {"Result", 47, LogKind::kS8, 1},
                              {"IPaddr", 48, LogKind::kText, 16}};
constexpr LogField kSetup[] = {{"UserName", 16, LogKind::kText, 16},
                               {"Record", 32, LogKind::kU8, 1},
                               {"IPaddr", 48, LogKind::kText, 16}};

// The details of each kind; kinds 7 and up have none.
std::span<const LogField> DetailsOf(unsigned mainType) {
  switch (mainType) {
    case 0:
      return kTimeChange;
    case 1:
      return kLogin;
    case 2:
      return kRecord;
    case 3:
      return kUsers;
    case 4:
      return kPlayback;
    case 5:
      return kDisk;
    case 6:
      return kSetup;
    default:
      return {};
  }
}

struct Time {
  unsigned year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  // Each unit takes the two decimal digits below the next larger one, so comparing keys compares
  // times in calendar order; the year takes the leading digits.
  std::uint64_t Key() const {
    return ((((std::uint64_t{year} * 100 + month) * 100 + day) * 100 + hour) * 100 + minute) * 100 +
           second;
  }
};

// Exactly six numbers are accepted: any text after the seconds lets %c match and sscanf return 7,
// which fails. The year bound keeps it within PutTime's two bytes.
bool ParseTime(const Json::Value& v, Time* t) {
  char tail = 0;
  if (!v.isString() || std::sscanf(v.asCString(), "%u-%u-%u %u:%u:%u%c", &t->year, &t->month,
                                   &t->day, &t->hour, &t->minute, &t->second, &tail) != 6) {
    return false;
  }
  return t->year <= 0xFFFF && t->month >= 1 && t->month <= 12 && t->day >= 1 && t->day <= 31 &&
         t->hour <= 23 && t->minute <= 59 && t->second <= 59;
}

// The device's form: reserved, second, minute, hour, day, month, u16 year.
void PutTime(std::uint8_t* at, const Time& t) {
  at[0] = 0;
  at[1] = static_cast<std::uint8_t>(t.second);
  at[2] = static_cast<std::uint8_t>(t.minute);
  at[3] = static_cast<std::uint8_t>(t.hour);
  at[4] = static_cast<std::uint8_t>(t.day);
  at[5] = static_cast<std::uint8_t>(t.month);
  // The year goes low byte first, high byte second.
  at[6] = static_cast<std::uint8_t>(t.year);
  at[7] = static_cast<std::uint8_t>(t.year >> 8);
}

// The query's time in the same key form as Entry::when, so range checks are plain integer
// comparisons.
std::uint64_t KeyOf(const DaDedLogTime& t) {
  Time time{t.year, t.month, t.day, t.hour, t.minute, t.second};
  return time.Key();
}

// Only values jsoncpp counts as integral pass, and both bounds are inclusive; out is left
// untouched on failure.
bool ReadInteger(const Json::Value& v, std::int64_t lo, std::int64_t hi, std::int64_t* out) {
  if (!v.isIntegral()) return false;
  const std::int64_t n = v.asInt64();
  if (n < lo || n > hi) return false;
  *out = n;
  return true;
}

// Writes one detail value at its offset in an entry buffer of at least kDetailBytes; on a bad
// value it writes nothing and error names the key.
bool PutField(const LogField& f, const Json::Value& v, std::uint8_t* entry, std::string* error) {
  std::uint8_t* at = entry + f.offset;
  std::int64_t n = 0;
  switch (f.kind) {
    case LogKind::kText: {
      // Longer texts are refused, not cut; shorter ones leave the rest of the zeroed field as
      // padding.
      if (!v.isString() || v.asString().size() > f.width) {
        return Fail(error, std::string("\"") + f.key + "\": a text of at most " +
                               std::to_string(f.width) + " bytes");
      }
      const std::string s = v.asString();
      std::memcpy(at, s.data(), s.size());
      return true;
    }
    case LogKind::kTime: {
      Time t;
      if (!ParseTime(v, &t)) {
        return Fail(error, std::string("\"") + f.key + "\" must read \"YYYY-MM-DD HH:MM:SS\"");
      }
      PutTime(at, t);
      return true;
    }
    case LogKind::kU8:
      if (!ReadInteger(v, 0, 255, &n)) return Fail(error, std::string(f.key) + ": 0 to 255");
      *at = static_cast<std::uint8_t>(n);
      return true;
    case LogKind::kS8:
      if (!ReadInteger(v, -128, 127, &n)) return Fail(error, std::string(f.key) + ": -128 to 127");
      *at = static_cast<std::uint8_t>(n);
      return true;
    case LogKind::kU32:
      if (!ReadInteger(v, 0, 0xFFFFFFFFll, &n)) {
        return Fail(error, std::string(f.key) + ": 0 to 4294967295");
      }
      // Little-endian, lowest byte first.
      for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(n >> (8 * i));
      return true;
  }
  // Reached only for a kind value outside the enum.
  return false;
}

// xorshift64*: the same entries from the same seed on every machine.
class Random {
 public:
  // An xorshift state of zero stays zero forever, so seed 0 is replaced by a fixed nonzero state.
  explicit Random(std::uint64_t seed) : state_(seed != 0 ? seed : 0x9E3779B97F4A7C15ull) {}
  std::uint32_t Below(std::uint32_t n) {
    state_ ^= state_ >> 12;
    state_ ^= state_ << 25;
    state_ ^= state_ >> 27;
    // Keeps the top 31 bits of the product and reduces them modulo n, so n must be nonzero.
    return static_cast<std::uint32_t>((state_ * 0x2545F4914F6CDD1Dull) >> 33) % n;
  }

 private:
  std::uint64_t state_;
};

bool IsLeap(unsigned y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

unsigned DaysIn(unsigned y, unsigned m) {
  static constexpr unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // m must be 1 to 12; February takes 29 days in leap years.
  return m == 2 && IsLeap(y) ? 29 : kDays[m - 1];
}

// Moves to the next calendar day, rolling over month and year; the time of day is kept.
Time NextDay(Time t) {
  if (++t.day > DaysIn(t.year, t.month)) {
    t.day = 1;
    if (++t.month > 12) {
      t.month = 1;
      ++t.year;
    }
  }
  return t;
}

// Writes a Time back in the text form ParseTime reads, so made-up entries go through the same Add
// checks as listed ones.
std::string TimeText(const Time& t) {
  char text[32];
  std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u", t.year, t.month, t.day, t.hour,
                t.minute, t.second);
  return text;
}

// One made-up entry of kind `mainType` at `t`.
Json::Value MadeEntry(Random& r, const Time& t, unsigned mainType) {
  static const char* const kUsersNames[] = {"admin", "guest", "operator"};
  // The draws come in a fixed order for every entry, so a seed gives the same log each run;
  // changing the order or number of draws changes every later entry.
  const std::string user = kUsersNames[r.Below(3)];
  const std::string ip = "192.168.1." + std::to_string(10 + r.Below(50));
  Json::Value e(Json::objectValue);
  e["time"] = TimeText(t);
  e["MainType"] = mainType;
  e["SubType"] = 1 + r.Below(3);
  e["Level"] = 1 + r.Below(3);
  e["Operation"] = 1 + r.Below(20);
  Json::Value& info = e["LogInfo"] = Json::Value(Json::objectValue);
  Time earlier = t;
  // One hour earlier on the same day; at hour 0 it stays at hour 0.
  earlier.hour = t.hour > 0 ? t.hour - 1 : 0;
  switch (mainType) {
    case 0:
      info["UserName"] = user;
      info["TimeSrc"] = TimeText(earlier);
      info["TimeDst"] = TimeText(t);
      info["IPaddr"] = ip;
      break;
    case 1:
    // Kinds 1 and 6 share user and address; only kind 6 gets Record.
    case 6:
      info["UserName"] = user;
      info["IPaddr"] = ip;
      if (mainType == 6) info["Record"] = r.Below(2);
      break;
    case 2:
      info["ChnID"] = r.Below(8);
      info["Record"] = r.Below(2);
      break;
    case 3:
      info["UserName"] = "admin";
      info["DstUser"] = user;
      info["IPaddr"] = ip;
      break;
    case 4:
      info["UserName"] = user;
      info["StartTime"] = TimeText(earlier);
      info["EndTime"] = TimeText(t);
      info["IPaddr"] = ip;
      break;
    case 5:
      info["UserName"] = "admin";
      info["HddID"] = 1 + r.Below(2);
      info["SeriorNo"] = "WD-KYSIM0001";
      info["Result"] = r.Below(4) == 0 ? -1 : 0;
      info["IPaddr"] = ip;
      break;
    // Kinds 7 and up get an empty LogInfo, matching DetailsOf.
    default:
      break;
  }
  return e;
}

}  // namespace

// Starts from an empty log with the default size, so a failed parse leaves only the entries added
// before the error.
bool DeviceLog::Parse(const Json::Value& log, std::string* error) {
  entries_.clear();
  entrySize_ = kDetailBytes;
  if (log.isNull()) return true;
  if (!log.isObject()) return Fail(error, "\"log\" must be an object");
  for (const std::string& key : log.getMemberNames()) {
    if (key != "entrySize" && key != "entries" && key != "generate") {
      return Fail(error, "log: unknown key: " + key);
    }
  }
  std::int64_t size = kDetailBytes;
  if (log.isMember("entrySize") &&
      !ReadInteger(log["entrySize"], kMinEntrySize, kMaxEntrySize, &size)) {
    return Fail(error, "log: \"entrySize\" must be 16 to 1024");
  }
  // Set before any entry is added, since Add cuts each entry to this size.
  entrySize_ = static_cast<std::uint32_t>(size);
  const Json::Value& listed = log["entries"];
  if (!listed.isNull() && !listed.isArray()) return Fail(error, "log: \"entries\" is an array");
  for (Json::ArrayIndex i = 0; i < listed.size(); ++i) {
    std::string inner;
    if (!Add(listed[i], &inner)) {
      return Fail(error, "log: entries[" + std::to_string(i) + "]: " + inner);
    }
  }
  // Generated entries are added after the listed ones; the stable sort orders all by time and
  // keeps that order among entries in the same second.
  if (log.isMember("generate") && !Generate(log["generate"], error)) return false;
  std::stable_sort(entries_.begin(), entries_.end(),
                   [](const Entry& a, const Entry& b) { return a.when < b.when; });
  return true;
}

bool DeviceLog::Add(const Json::Value& entry, std::string* error) {
  if (!entry.isObject()) return Fail(error, "expected an object");
  for (const std::string& key : entry.getMemberNames()) {
    if (key != "time" && key != "MainType" && key != "SubType" && key != "Level" &&
        key != "Operation" && key != "LogInfo") {
      return Fail(error, "unknown key: " + key);
    }
  }
  Time t;
  if (!ParseTime(entry["time"], &t))
    return Fail(error, "\"time\" must read \"YYYY-MM-DD HH:MM:SS\"");
  std::int64_t mainType = 0, subType = 0, level = 0, operation = 0;
  if (!ReadInteger(entry["MainType"], 0, 255, &mainType)) {
    return Fail(error, "\"MainType\" must be 0 to 255");
  }
  if ((entry.isMember("SubType") && !ReadInteger(entry["SubType"], 0, 0xFFFF, &subType)) ||
      (entry.isMember("Level") && !ReadInteger(entry["Level"], 0, 255, &level)) ||
      (entry.isMember("Operation") && !ReadInteger(entry["Operation"], 0, 0xFFFF, &operation))) {
    return Fail(error, "\"SubType\", \"Level\" and \"Operation\" must fit their fields");
  }
  // Built at full detail, then cut (or padded) to the entry size.
  std::vector<std::uint8_t> bytes(std::max(entrySize_, kDetailBytes), 0);
  PutTime(bytes.data(), t);
  bytes[kLevelAt] = static_cast<std::uint8_t>(level);
  bytes[kMainTypeAt] = static_cast<std::uint8_t>(mainType);
  bytes[kOperationAt] = static_cast<std::uint8_t>(operation);
  bytes[kOperationAt + 1] = static_cast<std::uint8_t>(operation >> 8);
  const Json::Value& info = entry["LogInfo"];
  if (!info.isNull() && !info.isObject()) return Fail(error, "\"LogInfo\" must be an object");
  // Main types above 255 are already refused, and types 7 to 255 have no fields, so any LogInfo
  // key for them fails.
  const std::span<const LogField> fields = DetailsOf(static_cast<unsigned>(mainType));
  for (const std::string& key : info.getMemberNames()) {
    const auto f = std::find_if(fields.begin(), fields.end(),
                                [&](const LogField& field) { return key == field.key; });
    if (f == fields.end()) return Fail(error, "LogInfo: no key \"" + key + "\" in this kind");
    if (!PutField(*f, info[key], bytes.data(), error)) return false;
  }
  // With an entrySize of 16 only the time, level, main type and operation survive; with 100 the 64
  // detail bytes are followed by 36 zero bytes.
  bytes.resize(entrySize_);
  // SubType, Level and Operation default to 0 when absent; SubType is kept beside the bytes for
  // filtering and is not written into the entry.
  entries_.push_back({t.Key(), static_cast<std::uint8_t>(mainType),
                      static_cast<std::uint16_t>(subType), std::move(bytes)});
  return true;
}

// All four keys are required; "from" is a date alone, to which midnight is appended before
// ParseTime reads it.
bool DeviceLog::Generate(const Json::Value& generator, std::string* error) {
  if (!generator.isObject()) return Fail(error, "log: \"generate\" must be an object");
  std::int64_t seed = 0, days = 0, perDay = 0;
  Time day;
  if (!ReadInteger(generator["seed"], 0, 0x7FFFFFFFFFFFFFFFll, &seed) ||
      !ReadInteger(generator["days"], 1, 366, &days) ||
      !ReadInteger(generator["perDay"], 1, 1000, &perDay) || !generator["from"].isString() ||
      !ParseTime(Json::Value(generator["from"].asString() + " 00:00:00"), &day)) {
    return Fail(error,
                "log: \"generate\" needs \"seed\", \"from\" (\"YYYY-MM-DD\"), \"days\" (1 to "
                "366) and \"perDay\" (1 to 1000)");
  }
  Random random(static_cast<std::uint64_t>(seed));
  // Each day draws perDay second-of-day values (repeats allowed) and sorts them, so each day's
  // entries are made in time order.
  for (std::int64_t d = 0; d < days; ++d, day = NextDay(day)) {
    std::vector<std::uint32_t> seconds;
    for (std::int64_t i = 0; i < perDay; ++i) seconds.push_back(random.Below(86400));
    std::sort(seconds.begin(), seconds.end());
    for (std::uint32_t s : seconds) {
      Time t = day;
      t.hour = s / 3600;
      t.minute = s / 60 % 60;
      t.second = s % 60;
      // Every kind turns up, the ones with details more often.
      const unsigned mainType = random.Below(10) < 8 ? random.Below(7) : 7 + random.Below(2);
      std::string inner;
      if (!Add(MadeEntry(random, t, mainType), &inner)) return Fail(error, "log: " + inner);
    }
  }
  return true;
}

// Scans entries in time order, so the kMaxLogAnswerEntries cap keeps the earliest matches; both
// ends of the range are inclusive to the second.
std::vector<std::uint8_t> DeviceLog::Answer(const DaDedLogSearchCondition& c) const {
  const std::uint64_t from = KeyOf(c.start);
  const std::uint64_t to = KeyOf(c.end);
  std::vector<const Entry*> hits;
  for (const Entry& e : entries_) {
    if (hits.size() == kMaxLogAnswerEntries) break;
    if (e.when < from || e.when > to) continue;
    // A condition main type of kLogEveryKind or above matches every kind.
    if (c.mainType < kLogEveryKind && e.mainType != c.mainType) continue;
    if (c.subType != 0 && e.subType != c.subType) continue;
    hits.push_back(&e);
  }
  if (hits.empty()) return {};
  // Header of count then entry size, each a little-endian u32, followed by the entries back to
  // back; e.g. 3 matches of 64 bytes make 8 + 192 = 200 bytes.
  std::vector<std::uint8_t> block(8);
  const auto count = static_cast<std::uint32_t>(hits.size());
  for (int i = 0; i < 4; ++i) {
    block[i] = static_cast<std::uint8_t>(count >> (8 * i));
    block[4 + i] = static_cast<std::uint8_t>(entrySize_ >> (8 * i));
  }
  for (const Entry* e : hits) block.insert(block.end(), e->bytes.begin(), e->bytes.end());
  return block;
}

LogStore& LogStore::Get() {
  // Never destroyed, like the rest of the library's state.
  static LogStore* store = new LogStore;
  return *store;
}

// Fails without any callback when the request lacks a condition or callback, or the handle has no
// logged-in profile.
bool LogStore::Query(DaDedHandle login, const DaDedLogQueryRequest& request) {
  if (request.condition == nullptr || request.callback == nullptr) return false;
  auto connection = LibraryState::Get().Find(login);
  const auto profile = connection ? connection->LoggedInProfile() : nullptr;
  if (!profile) return false;
  std::vector<std::uint8_t> block;
  unsigned int sizeValue = 0;
  {
    std::lock_guard lock(mu_);
    // A planned answer is used once, by whichever query comes first, whatever its condition.
    if (planned_) {
      block = std::move(planned_->block);
      sizeValue = planned_->sizeValue;
      planned_.reset();
    } else {
      // Logs are keyed by profile address and parsed on first use; a parse failure is cached as a
      // null log, so every later query for that profile fails until Reset.
      auto it = logs_.find(profile.get());
      if (it == logs_.end()) {
        auto log = std::make_shared<DeviceLog>();
        std::string error;
        // A profile whose json is not an object reads as having no "log", which is an empty log.
        const Json::Value none;
        const bool parsed =
            log->Parse(profile->json.isObject() ? profile->json["log"] : none, &error);
        it = logs_.emplace(profile.get(), Log{profile, parsed ? std::move(log) : nullptr}).first;
      }
      if (!it->second.log) return false;
      block = it->second.log->Answer(*request.condition);
      sizeValue = static_cast<unsigned int>(block.size());
    }
  }
  // Nothing found: no block at all.
  if (!block.empty()) request.callback(block.data(), sizeValue, request.user);
  // True also when nothing matched and no callback was made.
  return true;
}

// Applies to the next Query of any login.
void LogStore::SetNextAnswer(std::vector<std::uint8_t> block, unsigned int sizeValue) {
  std::lock_guard lock(mu_);
  // The size value never claims more than is delivered.
  sizeValue = std::min<unsigned int>(sizeValue, static_cast<unsigned int>(block.size()));
  planned_ = Planned{std::move(block), sizeValue};
}

// Drops every cached log and any planned answer; the next query parses the profile's "log" again.
void LogStore::Reset() {
  std::lock_guard lock(mu_);
  logs_.clear();
  planned_.reset();
}

}  // namespace daded_standin
