// The records of device reports, each described once as a field table beside
// the checks that pin its struct, and the JSON objects the page receives for
// the status report (message 610) and one record of the channel report
// (message 611). Pure conversions, any thread.
#pragma once

#include <json/value.h>

#include "base/record_fields.h"
#include "platform/daded/DaDed.h"

// Each table is the size of its record's struct; times are answered as
// "%04d-%02d-%02d-%02d-%02d-%02d".
extern const RecordTable kStatusReportRecord;          // 610
extern const RecordTable kChannelReportRecord;         // 611, one per channel
extern const RecordTable kAlarmReportRecord;           // alarms, long record (GetAlarmChns)
extern const RecordTable kAlarmReportShortRecord;      // alarms, short record
extern const RecordTable kRecordingReportRecord;       // 190, long record
extern const RecordTable kRecordingReportShortRecord;  // 190, short record of a class-3 device
extern const RecordTable kTimeReportRecord;            // 113
extern const RecordTable kPositionReportRecord;        // 203
extern const RecordTable kRecStateReportRecord;        // 207
extern const RecordTable kRecordReportRecord;          // 212
extern const RecordTable kDiskReportRecord;            // 213
extern const RecordTable kStreamReportRecord;          // 252
extern const RecordTable kZoomFocusReportRecord;       // 253
extern const RecordTable kLiveControlReportRecord;     // 258

Json::Value StatusReportToJson(const DaDedStatusReportRecord& record);
Json::Value ChannelReportToJson(const DaDedChannelReportRecord& record);
