#include "params/system/net_dns.h"

namespace {

using namespace fields;

// The size word goes back as the get left it; 118 and 172 to 175 are
// reserved.
constexpr FieldDesc kFields[] = {
    Text("HostName", 4, 36),
    Text("UserName", 40, 36),
    Text("UserPW", 76, 36),
    U32("DDNSUseFlag", 112).GetOnly(),
    U8("ServerAddr", 116),
    U8("UseDDNS", 117),
    U8("c112UseLoginFlag", 119),
    Text("DDNSID", 120, 12),
    Text("P2pKeyID", 132, 36).GetOnly(),
    U32("extendDDNS", 168).GetOnly(),
};
constexpr RecordTable kRecord = StructOf(kFields, NetDNS::kRecordSize);

}  // namespace

NetDNS::NetDNS() : BlockPageBase(kPageCode, kRecord) {}
