#include "params/system/net_email.h"

namespace {

using namespace fields;

constexpr uint32_t kText = 36;
// The size word goes back as the get left it; 227 and 264 on are reserved.
constexpr FieldDesc kFields[] = {
    Text("SMTP", 4, kText),
    Text("SendEmail", 40, kText),
    Text("SendEmailPW", 76, kText),
    Text("RecvEmail_0", 112, kText),
    Text("RecvEmail_1", 148, kText),
    Text("RecvEmail_2", 184, kText),
    U32("Port", 220),
    U8("EmailSwitch", 224),
    U8("SSLSwitch", 225),
    U8("intervaltime", 226),
    Text("username", 228, kText),
};
constexpr RecordTable kRecord = StructOf(kFields, NetEmail::kRecordSize);

}  // namespace

NetEmail::NetEmail() : BlockPageBase(kPageCode, kRecord) {}
