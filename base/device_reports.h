// Device reports: the DaDed message callback of a connection and the
// conversion of each report record into the "Data" of a MainType 3 event.
#pragma once

#include <json/value.h>

#include <cstddef>
#include <cstdint>

// What a report's conversion depends on, read from the connection.
struct DeviceReportContext {
  int32_t deviceClass = 0;    // bits 8-11 of HighType
  int32_t channelCount = 0;   // ChannelNum
  bool getAlarmChns = false;  // selects the long alarm record
};

struct DeviceReport {
  bool send = true;            // false: the report is dropped without an event
  bool requestStatus = false;  // ask the device for its status report (610) first
  Json::Value data;            // null unless the report converts
};

// The message type is the low 16 bits of type. Reads only the length bytes
// of data; records are taken at their fixed size (zeros past a short
// delivery, the rest of a long one ignored). May throw (jsoncpp).
DeviceReport ConvertDeviceReport(int type, const void* data, size_t length,
                                 const DeviceReportContext& context);

// DaDed's device-message callback; user is the CDeviceConnection. Runs on a
// DaDed thread and never lets an exception out.
int OnDeviceMessage(int type, const void* data, unsigned int length, void* user);
