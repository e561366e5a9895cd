// The records of the channel, video and recording pages that are rows of the
// page table, each described once.
#pragma once

#include "base/record_fields.h"

extern const RecordTable kVideoCoverRecord;  // 509: privacy masks, by the channel's mode
extern const RecordTable kMainEncodeRecord;  // 570: the encoding record
extern const RecordTable kSubEncodeRecord;   // 571: the encoding record
extern const RecordTable kCaptureSetRecord;  // 598: snapshot settings
extern const RecordTable kCaptureJhRecord;   // 599: the weekly snapshot schedule
extern const RecordTable kChnInfoRecord;     // 701: channel overview, read only
extern const RecordTable kRecInfoRecord;     // 702: recording status, read only
extern const RecordTable kRecPlanIpcRecord;  // the record schedule (520) of the IP channels
extern const RecordTable kVideoOutputBlock;  // 807: the monitor outputs
extern const RecordTable kVoiceCtrlBlock;    // 581: the device's audio
extern const RecordTable kZeroChannelBlock;  // 601: the zero channel
