// The parameter calls of the simulated devices. Each device (profile) keeps
// per parameter type its records and, apart, its factory defaults: first those
// of the profile's "params", else zero records of the sizes the queries ask
// for until the first set establishes the sizes. Callbacks run inside the
// query, on the caller's thread, with no lock held.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/daded/DaDed.h"
#include "platform/daded/DaDedTestControl.h"
#include "platform/daded/device_profile.h"
#include "platform/daded/param_records.h"
#include "platform/daded/simulated_ip_channels.h"

namespace daded_standin {

enum class ParamSource : std::uint8_t { kCurrent, kDefaults };

class ParamStore {
 public:
  static ParamStore& Get();

  bool Query(DaDedHandle login, const DaDedQueryParamRequest& request, ParamSource source);
  bool QueryEx(DaDedHandle login, const DaDedQueryParamExRequest& request, ParamSource source);
  bool Set(DaDedHandle login, const DaDedSetParamRequest& request);
  // The camera search of DaDedQueryTemporaryParam (type 310).
  bool SearchCameras(DaDedHandle login, const DaDedTemporaryQueryRequest& request);

  // Test control.
  void Reset();
  void FailType(std::int32_t type, int count);
  // Null or itemCount < 0: the devices' own records again.
  void SetAnswer(const void* bytes, unsigned length, int itemCount);
  bool LastSet(std::int32_t type, DaDedTestParamRecords* info, void* block, unsigned blockCapacity,
               void* items, unsigned itemsCapacity);
  bool Read(const std::string& profile, std::int32_t type, ParamSource source,
            DaDedTestParamRecords* info, void* block, unsigned blockCapacity, void* items,
            unsigned itemsCapacity);

 private:
  struct Device {
    std::shared_ptr<const DeviceProfile> profile;  // held: keeps the key's address unique
    std::uint64_t created = 0;
    bool broken = false;  // its "params" did not parse: every call fails
    std::map<std::int32_t, ParamTypeRecords> types;
    std::map<std::int32_t, std::uint32_t> setCounts;
    IpNetwork ipNetwork;
  };
  struct LastSetRecords {
    ParamRecordSet records;
    std::uint32_t setCount = 0;
  };

  // The device of a logged-in handle, or null; mu_ held.
  Device* DeviceOf(DaDedHandle login);
  bool TakeFailure(std::int32_t type);  // mu_ held
  // The next `size` bytes of the planned answer, zero past its end; mu_ held.
  std::vector<std::uint8_t> TakeAnswer(std::size_t size, std::size_t* cursor) const;
  // Counts a set the device took and keeps its records for the test control.
  void NoteSet(Device& device, std::int32_t type, ParamRecordSet sent);  // mu_ held

  std::mutex mu_;
  std::uint64_t nextCreated_ = 0;
  std::map<const DeviceProfile*, Device> devices_;
  std::map<std::int32_t, int> failures_;
  std::map<std::int32_t, LastSetRecords> lastSets_;
  bool answering_ = false;
  std::vector<std::uint8_t> answer_;
  std::size_t answerItems_ = 0;
};

}  // namespace daded_standin
