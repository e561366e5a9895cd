// Golden records of the sensor input, exception and PTZ linkage pages: every
// field holds a value of its own and reserved bytes hold 0xEE (or a pattern),
// so a get shows each field and a set that sends back the answered JSON must
// reproduce every byte.
#pragma once

#include <cstdint>
#include <vector>

#include "tests/support/alarm_page_fixture.h"

namespace alarm_test {

constexpr int kAlarmIO = 518;
constexpr int kAlarmIOClass4 = 531;
constexpr int kAlarmNewIO = 808;
constexpr int kAbnormity = 517;
constexpr int kAlarmPtz = 814;

constexpr size_t kIoSize = 136;
constexpr size_t kNewIoSize = 3632;
constexpr size_t kAbnormitySize = 128;
constexpr size_t kPtzItemSize = 112;
constexpr size_t kPtzBlockSize = 65544;

// Record i: bytes 8 + k hold distinct values, "AlarmOutManager" byte j holds
// 100 + i + j, "RecordChannel" 0x80000005 + i, "RecordChannel_EX" word k
// 0x80000000 + 8 i + k.
Rec IoRecord(int i);
std::vector<Bytes> IoRecords(int count);

// Byte o of record r (from 4 on) holds (7 o + 3 r) mod 256.
Rec NewIoRecord(int r);
std::vector<Bytes> NewIoRecords(int count);

// Item i: "Enable" i, the other settings 10 i apart, "AlarmOutManager" byte j
// 60 + 16 i + j, "AlarmOutManagerEx" byte k (100 + i + k) mod 256.
Rec AbnormityItem(int i);
std::vector<Bytes> AbnormityItems();

// Row r column c of the table holds (r + 2 c) mod 256; the header 0xEE.
Bytes PtzBlock();
// Item i: switches 1 + i to 5 + i, channels 32 i + j, point indexes 200 + j,
// enable flags (i + j) mod 2.
Rec PtzItem(int i);
std::vector<Bytes> PtzItems(int count);

}  // namespace alarm_test
