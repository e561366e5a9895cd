// The records of the network, system and maintenance pages that are rows of
// the page table, each described once.
#pragma once

#include "base/record_fields.h"

extern const RecordTable kDefaultParamRecord;  // 521: the areas to restore, set only
extern const RecordTable kNetDnsBlock;         // 512: dynamic DNS
extern const RecordTable kNetEmailBlock;       // 514: alarm e-mail, 36-byte texts
extern const RecordTable kNewNetEmailBlock;    // 813: alarm e-mail, 128-byte texts
extern const RecordTable kRtspBlock;           // 548: the RTSP service
extern const RecordTable kNormalCloStoBlock;   // 563: cloud drive upload
extern const RecordTable kSysParamDstBlock;    // 524: time, date, NTP and daylight saving
extern const RecordTable kSysMaintainBlock;    // 525: automatic maintenance
extern const RecordTable kProManageRecord;     // 589: one custom stream protocol
extern const RecordTable kNetFilterBlock;      // 809: the address filter's rows
extern const RecordTable kVendReportBlock;     // 810: the report servers
extern const RecordTable kSnmpBlock;           // 825: the SNMP agent
extern const RecordTable kSystemIdBlock;       // 558: the system ID number
