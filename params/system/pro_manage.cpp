/*
 * Describes one custom stream protocol item as a field table and hands it, with the page code and
 * the kAnyNull text rule, to ListPageBase, which reads and writes the items.
 */
#include "params/system/pro_manage.h"

namespace {

using namespace fields;

// Bytes 9 to 11, 34 to 35 and 162 to 163 belong to no field.
constexpr FieldDesc kFields[] = {
    U32("ProtocolMask", 4).Read(FieldRead::kAsUInt),
    U8("EnableSubStream", 8).Read(FieldRead::kAsUInt),
    Text("ProtocolName", 12, 16),
    U32("MainPort", 28).Read(FieldRead::kAsUInt),
    U8("MainType", 32).Read(FieldRead::kAsUInt),
    U8("MainTransmisson", 33).Read(FieldRead::kAsUInt),
    Text("MainSourcePath", 36, 120),
    U32("SubPort", 156).Read(FieldRead::kAsUInt),
    U8("SubType", 160).Read(FieldRead::kAsUInt),
    U8("SubTransmisson", 161).Read(FieldRead::kAsUInt),
    Text("SubSourcePath", 164, 120),
};
constexpr RecordTable kRecord = RecordOf(kFields, ProManage::kRecordSize);
constexpr ListPageLayout kLayout{ProManage::kPageCode, kRecord, NullTextRule::kAnyNull};

}  // namespace

ProManage::ProManage() : ListPageBase(kLayout) {}
