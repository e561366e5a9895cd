#include "params/system/system_id.h"

namespace {

using namespace fields;

// 8 to 23 are reserved; the set writes the size word.
constexpr FieldDesc kFields[] = {U32("systemID", 4).Read(FieldRead::kAsUInt)};
constexpr RecordTable kRecord = RecordOf(kFields, CSystemID::kRecordSize);

}  // namespace

// The device keeps no default system ID: 1200 reads the current one.
CSystemID::CSystemID() : BlockPageBase(kPageCode, kRecord, DefaultsRule::kIgnore) {}
