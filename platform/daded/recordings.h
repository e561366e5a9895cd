// What a simulated device has recorded: the "recordings" section of a profile
// (platform/daded/profiles/README.md), laid out on the days around the
// device's current date. Times are the device's local wall-clock times,
// counted as if they were UTC (milliseconds since 1970-01-01), which is also
// how recorded frames carry them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <json/value.h>

#include "platform/daded/DaDed.h"

namespace daded_standin {

struct RecordedSegment {
  std::uint32_t channel = 0;
  std::int64_t beginMs = 0;  // first recorded moment
  std::int64_t endMs = 0;    // the moment recording stopped (exclusive)
  std::uint32_t type = 0;    // one record-type bit (or the profile's number)
};

// How the device writes a downloaded segment into a video file and how fast
// it transfers it.
struct DownloadSettings {
  std::uint32_t bytesPerSecond = 8000000;  // 0: as fast as the file takes it
  std::uint32_t width = 320;
  std::uint32_t height = 180;
  std::uint32_t fps = 2;          // frames per second of recording in the file
  std::uint32_t maxFrames = 240;  // longer segments get longer frames
};

class RecordingPlan {
 public:
  // Reads a profile's "recordings" value (null: nothing recorded). False and
  // a message for unknown keys, wrong types and values out of range.
  bool Read(const Json::Value& recordings, unsigned channelCount, std::string* error);

  // The segments of the days firstDay to lastDay (days since 1970), today
  // being the day `today`; of one channel or of all. Sorted by channel,
  // begin, type.
  std::vector<RecordedSegment> Segments(std::int64_t firstDay, std::int64_t lastDay,
                                        std::int64_t today,
                                        std::optional<std::uint32_t> channel) const;
  // What one channel recorded of types in the mask from beginMs up to endMs
  // (exclusive): the segments cut to that window, overlapping record types
  // merged into one recording, sorted. Gaps stay out.
  std::vector<std::pair<std::int64_t, std::int64_t>> Recorded(std::uint32_t channel,
                                                              std::uint32_t mask,
                                                              std::int64_t beginMs,
                                                              std::int64_t endMs,
                                                              std::int64_t today) const;
  const DownloadSettings& download() const { return download_; }

 private:
  struct Rule {
    std::vector<std::uint32_t> channels;  // empty: every channel
    std::vector<std::int64_t> offsets;    // days relative to today
    std::vector<std::int64_t> dates;      // days since 1970
    std::int64_t beginSec = 0;
    std::int64_t endSec = 0;
    std::uint32_t type = 1;  // continuous unless named
    std::int64_t every = 0;  // 0: one segment
    std::int64_t length = 0;
  };

  std::vector<Rule> rules_;
  unsigned channelCount_ = 0;
  DownloadSettings download_;
};

// The record types by name ("continuous" 0x1, "alarm" 0x2, "motion" 0x4, ...).
std::optional<std::uint32_t> RecordTypeByName(const std::string& name);

// Civil dates and the SDK's date-time records.
std::int64_t DaysFromCivil(int year, unsigned month, unsigned day);
void CivilFromDays(std::int64_t days, int* year, unsigned* month, unsigned* day);
// False for a date or time that does not exist.
bool SdkTimeToMs(const DaDedSdkTime& t, std::int64_t* ms);
DaDedSdkTime SdkTimeFromMs(std::int64_t ms);
constexpr std::int64_t kMsPerDay = 86400000;
inline std::int64_t DayOf(std::int64_t ms) {
  return ms >= 0 ? ms / kMsPerDay : (ms - kMsPerDay + 1) / kMsPerDay;
}

// The device's current date: the machine's local date, unless a test pinned
// one (days since 1970; nullopt: back to the machine's date).
std::int64_t DeviceToday();
void PinDeviceToday(std::optional<std::int64_t> days);

}  // namespace daded_standin
