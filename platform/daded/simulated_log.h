// The device log of the simulated devices: entries from the profile's "log"
// (listed, or made by a generator with a fixed seed), answered by
// DaDedQueryLog for a time range and kind in one block inside the call.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <json/value.h>

#include "platform/daded/DaDed.h"
#include "platform/daded/device_profile.h"

namespace daded_standin {

// A condition main type from this value up selects every kind; a sub type of
// 0 selects every sub type.
constexpr std::uint32_t kLogEveryKind = 255;
// Entries of one answer at most (the earliest ones).
constexpr std::size_t kMaxLogAnswerEntries = 2048;

class DeviceLog {
 public:
  // The profile's "log" (null: an empty log). False and a message on the
  // first error.
  bool Parse(const Json::Value& log, std::string* error);
  // The answer block (u32 count, u32 entry size, the entries in time order),
  // or empty when no entry matches.
  std::vector<std::uint8_t> Answer(const DaDedLogSearchCondition& condition) const;
  std::size_t Size() const { return entries_.size(); }

 private:
  struct Entry {
    std::uint64_t when = 0;  // for ordering and ranges: YYYYMMDDhhmmss
    std::uint8_t mainType = 0;
    std::uint16_t subType = 0;
    std::vector<std::uint8_t> bytes;  // the entry as delivered
  };

  bool Add(const Json::Value& entry, std::string* error);
  bool Generate(const Json::Value& generator, std::string* error);

  std::uint32_t entrySize_ = 64;
  std::vector<Entry> entries_;
};

class LogStore {
 public:
  static LogStore& Get();

  // Calls the request's callback at most once, inside the call.
  bool Query(DaDedHandle login, const DaDedLogQueryRequest& request);

  // Test control: the next query delivers these bytes with this size value
  // in place of the device's answer.
  void SetNextAnswer(std::vector<std::uint8_t> block, unsigned int sizeValue);
  void Reset();

 private:
  struct Planned {
    std::vector<std::uint8_t> block;
    unsigned int sizeValue = 0;
  };
  struct Log {
    std::shared_ptr<const DeviceProfile> profile;  // held: keeps the key's address unique
    std::shared_ptr<const DeviceLog> log;          // null: "log" did not parse
  };

  std::mutex mu_;
  std::map<const DeviceProfile*, Log> logs_;
  std::optional<Planned> planned_;
};

}  // namespace daded_standin
