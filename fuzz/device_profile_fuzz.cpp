// The simulated device library's profile reader: a profile text is read, and
// what a device built from it sends (reports, live streams, parameter
// records) is built too.
#include <map>
#include <string>

#include "platform/daded/DaDed.h"
#include "platform/daded/device_profile.h"
#include "platform/daded/param_records.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::string error;
  auto profile = daded_standin::ParseDeviceProfile(text, "fuzz", &error);
  if (!profile) return 0;
  for (int report : {610, 611, 612, 613, 0}) {
    profile->BuildReport(report);
  }
  for (std::uint32_t channel = 0; channel <= profile->info.channelNum; ++channel) {
    for (int type : {0, 1, 2, 3, 4}) profile->LiveStream(channel, type);
  }
  std::map<std::int32_t, daded_standin::ParamTypeRecords> records;
  if (profile->json.isObject()) {
    daded_standin::ParseParamSection(profile->json["params"], &records, &error);
  }
  return 0;
}
