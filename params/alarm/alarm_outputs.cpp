/*
 * Gives detection alarm pages a field context filled from their connection's alarm output count,
 * and a test that is true only when that count exceeds one.
 */
#include "params/alarm/alarm_outputs.h"

#include "base/device_connection.h"
#include "params/core/param_base.h"

FieldContext AlarmOutputContext(const CParamBase& page) {
  FieldContext ctx;
  ctx.page = &page;
  if (const CDeviceConnection* connection = page.Connection()) {
    ctx.counts[kAlarmOutSlot] = connection->DeviceInfo().alarmOutNum;
  }
  return ctx;
}

bool MoreThanOneAlarmOutput(std::span<const uint8_t>, const FieldContext& ctx) {
  return ctx.counts[kAlarmOutSlot] > 1;
}
