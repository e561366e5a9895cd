// The device's alarm output count, which sizes the "AlarmOutManager" array of
// the detection alarm pages.
#pragma once

#include <cstdint>
#include <span>

#include "base/record_fields.h"

class CParamBase;

// The FieldContext count slot that holds the alarm output count.
constexpr int kAlarmOutSlot = 0;

// A context whose alarm output slot holds "AlarmOutNum" of the device
// information of the page's connection (0 without one). The field's own
// element count still bounds every read and write.
FieldContext AlarmOutputContext(const CParamBase& page);

// The condition of the "AlarmOutManager" field of the pages that show it only
// when the device has more than one alarm output.
bool MoreThanOneAlarmOutput(std::span<const uint8_t> record, const FieldContext& ctx);
