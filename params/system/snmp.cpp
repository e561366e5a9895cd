/*
 * Reads and writes the SNMP agent's 296-byte record of parameter type 825 as one JSON object.
 * GetAll zero-fills the record, puts the size in its first word, queries the current or factory
 * values into it and turns the fields into JSON. SetAll is accepted only after a get that
 * succeeded. It writes the given fields over that cached record and sends the whole record back.
 */
#include "params/system/snmp.h"

#include <algorithm>

#include "base/le_bytes.h"
#include "base/record_fields.h"
#include "params/core/list_page.h"
#include "params/core/param_calls.h"
#include "params/core/param_json.h"

namespace {

using namespace fields;

constexpr FieldDesc kUserFields[] = {
    U8("Authentication", 0),           I8("EncryptedType", 1),
    Text("Username", 8, 16),           Text("AuthenticationPassword", 24, 16),
    Text("EncryptedPassword", 40, 16),
};
constexpr RecordTable kUser = StructOf(kUserFields, 56);

// The size word goes back as the get left it; 13 to 80 and 2 to 7 of each
// user are reserved.
constexpr FieldDesc kFields[] = {
    U32("SnmpPort", 4),
    U32("Trapport", 8),
    U8("SnmpEnable", 12).KeepAbsent(),
    U8("SnmpVersions", 81),
    U8("Mac", 82).Array(6).Read(FieldRead::kAsUInt),
    Text("readcommunity", 88, 16),
    Text("writecommunity", 104, 16),
    Text("TrapIPAddr", 120, 32),
    Text("IpcIp", 152, 32),
    Object("UserR", 184, kUser),
    Object("UserRW", 240, kUser),
};
constexpr RecordTable kRecord = StructOf(kFields, SNMP::kRecordSize);

}  // namespace

SNMP::SNMP() : m_record(kRecordSize, 0) {}

std::string SNMP::GetAll(bool defaults) {
  m_loaded = false;
  std::fill(m_record.begin(), m_record.end(), uint8_t{0});
  // The first word carries the record size, 296, before the query.
  StoreLe32(m_record.data(), kRecordSize);
  const ParamValues values = defaults ? ParamValues::kFactoryDefaults : ParamValues::kCurrent;
  if (!QueryParamBlock(LoginHandle(), static_cast<int32_t>(kPageCode), m_record, values)) {
    // On failure the record returns to the same zero record with its size word, and m_loaded stays
    // false.
    std::fill(m_record.begin(), m_record.end(), uint8_t{0});
    StoreLe32(m_record.data(), kRecordSize);
    return "err";
  }
  Json::Value object(Json::objectValue);
  // A conversion failure also leaves m_loaded false, so a later set is refused.
  if (!FieldsToJson(kRecord, m_record, object)) return "err";
  m_loaded = true;
  return WriteParamJson(object);
}

int SNMP::SetAll(const ParamText& text) {
  Json::Value object;
  if (!m_loaded || !ParseSetText(text, NullTextRule::kAnyNull, object) || !object.isObject()) {
    return 0;
  }
  if (!JsonToFields(kRecord, object, m_record)) return 0;
  // 1 when the device accepted the record, 0 for every refusal.
  return SetParamRecords(LoginHandle(), static_cast<int32_t>(kPageCode), m_record, nullptr) ? 1 : 0;
}
