#include "params/system/vend_report.h"

namespace {

using namespace fields;

constexpr FieldDesc kFields[] = {
    Text("ReportIpAddr1", 4, 64),
    Text("ReportIpAddr2", 68, 64),
    U32("Port1", 132),
    U32("Port2", 136),
    U32("ReportTypeMask", 140).GetOnly(),
    U32("ReportType", 144),
    U8("ReportPeriod", 148),
    U8("EnableReport", 149),
};
constexpr RecordTable kRecord = RecordOf(kFields, VendReport::kRecordSize);

}  // namespace

// The device keeps no factory values of this type: 1200 reads the current ones.
VendReport::VendReport() : BlockPageBase(kPageCode, kRecord, DefaultsRule::kIgnore) {}
