// IPCSet::GetAux: the recorder searches its network for cameras (search type
// 310); the cameras already bound to an enabled channel and the recorders
// found are left out.
#include <cstring>
#include <exception>

#include "base/le_bytes.h"
#include "base/record_fields.h"
#include "params/channel/ipc_set.h"
#include "params/channel/ipc_set_fields.h"
#include "params/core/param_json.h"
#include "platform/sys/diag_log.h"

namespace {

using namespace fields;

constexpr uint32_t kSearchType = 310;
constexpr uint32_t kIpcSearchAddressAt = 4;
constexpr uint32_t kIpcSearchPortAt = 24;
constexpr uint32_t kKindAt = 32;
constexpr char kRecorderKind[] = "NVR";

constexpr CustomField kIpcSearchDotted{ipc_fields::DottedToJson, nullptr};

// The mask, gateway and DNS servers come twice: as an array and as four keys.
constexpr FieldDesc kResultFields[] = {
    Custom("IPAddr", 4, 4, kIpcSearchDotted),
    U8("Netmask", 8).Array(4),
    U8("Netmask_0", 8),
    U8("Netmask_1", 9),
    U8("Netmask_2", 10),
    U8("Netmask_3", 11),
    U8("GateWay", 12).Array(4),
    U8("GateWay_0", 12),
    U8("GateWay_1", 13),
    U8("GateWay_2", 14),
    U8("GateWay_3", 15),
    U8("Dns1", 16).Array(4),
    U8("Dns1_0", 16),
    U8("Dns1_1", 17),
    U8("Dns1_2", 18),
    U8("Dns1_3", 19),
    U8("Dns2", 20).Array(4),
    U8("Dns2_0", 20),
    U8("Dns2_1", 21),
    U8("Dns2_2", 22),
    U8("Dns2_3", 23),
    U32("port", 24),
    U32("WebPort", 28),
    Text("UserName", 40, 36),
    Text("UserPW", 76, 36),
    U8("Protocol", 148),
    U8("chnmax", 149),
    U8("Version", 150),
    U8("switchmode", 151),
    Text("MacAddr", 152, 36),
    U8("switchflag", 188),
    U8("portnum", 189),
    I32("DevTypeULLlo", 192),
    I32("DevTypeULLhi", 196),
    Text("hardware", 200, 36),
    Text("softversion", 236, 36),
    Text("devtype", 272, 24),
    Text("manufacturer", 296, 40),
    U8("MulChannel", 336).Array(8),
};
constexpr RecordTable kResult = StructOf(kResultFields, IPCSet::kSearchRecordSize);

// Inside the search, on the caller's thread.
void OnIpSearchItem(const void* record, void* user) {
  try {
    if (record != nullptr && user != nullptr) static_cast<RecordList*>(user)->Append(record);
  } catch (...) {
    kyplat::LogCaught("ipc-search-callback");
    // Nothing may unwind into the library.
  }
}

bool IsRecorder(std::span<const uint8_t> record) {
  return std::memcmp(record.data() + kKindAt, kRecorderKind, std::strlen(kRecorderKind)) == 0;
}

}  // namespace

std::string IPCSet::GetAux() {
  // The recorder answers the search to the key of its own device information.
  const uint32_t key = DeviceInfo().userKey;
  m_found.Clear();
  DaDedTemporaryQueryRequest request{};
  request.type = kSearchType;
  request.input = &key;
  request.inputSize = sizeof key;
  request.itemSize = static_cast<uint32_t>(kSearchRecordSize);
  request.itemCallback = OnIpSearchItem;
  request.user = &m_found;
  if (DaDedQueryTemporaryParam(LoginHandle(), &request) == 0) {
    m_listText = "err";
    return "err";
  }
  try {
    Json::Value found(Json::arrayValue);
    const size_t n = m_found.Count();
    // A lone answer without an address is the recorder saying it found nothing.
    if (n == 0 || (n == 1 && m_found.At(0)[kIpcSearchAddressAt] == 0)) return WriteParamJson(found);
    for (size_t i = 0; i < n; ++i) {
      const auto record = m_found.At(i);
      const std::string address = ipc_fields::AddressAndPort(
          record.data() + kIpcSearchAddressAt, LoadLe32(record.data() + kIpcSearchPortAt));
      if (m_bound.count(address) != 0 || IsRecorder(record)) continue;
      Json::Value object(Json::objectValue);
      if (!FieldsToJson(kResult, record, object)) return "err";
      found.append(object);
    }
    return WriteParamJson(found);
  } catch (...) {
    kyplat::LogCaught("ipc-search");
    return "err";
  }
}
