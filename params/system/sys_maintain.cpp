/*
 * Describes the 400-byte automatic maintenance record of type 525 as a field table for
 * BlockPageBase. The times, periods, default user and IR LED can be written. The user list flags,
 * the time format and the user names are get-only.
 */
#include "params/system/sys_maintain.h"

namespace {

using namespace fields;

// The size word goes back as the get left it; reserved bytes as delivered.
constexpr FieldDesc kFields[] = {
    U8("time_0", 4),
    U8("time_1", 5),
    U8("time_2", 6),
    U8("automaintain", 8),
    U8("maintainperiod1", 9),
    U8("maintainperiod2", 10),
    U8("defaultuserid", 11),
    U8("EnabledUserList", 12).GetOnly(),
    U8("EnableUser", 13).GetOnly(),
    U8("TimeFormat", 14).GetOnly(),
    Text("UserName_0", 16, 32).GetOnly(),
    Text("UserName_1", 48, 32).GetOnly(),
    Text("UserName_2", 80, 32).GetOnly(),
    Text("UserName_3", 112, 32).GetOnly(),
    Text("UserName_4", 144, 32).GetOnly(),
    Text("UserName_5", 176, 32).GetOnly(),
    Text("UserName_6", 208, 32).GetOnly(),
    U8("IRLed", 272),
};
// Bytes 7, 15, 240 to 271 and 273 onward are not in the table.
constexpr RecordTable kRecord = StructOf(kFields, CSysMaintain::kRecordSize);

}  // namespace

CSysMaintain::CSysMaintain() : BlockPageBase(kPageCode, kRecord) {}
