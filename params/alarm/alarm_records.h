// The records of the alarm pages that are rows of the page table, each
// described once, and the hooks those rows name.
#pragma once

#include <cstdint>

#include "base/record_fields.h"

class CParamBase;

extern const RecordTable kMotionRecord;       // 516: video motion detection, 440 bytes
extern const RecordTable kPirRecord;          // 723: the motion record's linkage, a polygon
extern const RecordTable kSensorAlarmRecord;  // 518 (531 on class 4): one per sensor input
extern const RecordTable kFloodLightRecord;   // 838
extern const RecordTable kSoundAlarmRecord;   // 861
extern const RecordTable kLensShadeRecord;    // 592
extern const RecordTable kShowIntellRecord;   // 708: display options, read only

// The sensor input page's parameter type: 531 on devices of class 4, else
// 518.
int32_t SensorAlarmType(const CParamBase& page);
