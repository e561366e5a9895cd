#include "params/system/new_net_email.h"

namespace {

using namespace fields;

constexpr uint32_t kText = 128;
// The size word goes back as the get left it; 4 to 7 and 783 are reserved.
constexpr FieldDesc kFields[] = {
    Text("SMTP", 8, kText),
    Text("SendEmail", 136, kText),
    Text("SendEmailPW", 264, kText),
    Text("RecvEmail_0", 392, kText),
    Text("RecvEmail_1", 520, kText),
    Text("RecvEmail_2", 648, kText),
    U32("Port", 776),
    U8("EmailSwitch", 780),
    U8("SSLSwitch", 781),
    U8("intervaltime", 782),
    Text("username", 784, kText),
};
constexpr RecordTable kRecord = StructOf(kFields, NewNetEmail::kRecordSize);

}  // namespace

NewNetEmail::NewNetEmail() : BlockPageBase(kPageCode, kRecord) {}
