// The device's status report (message 610) and one record of its channel
// report (message 611) as the page's JSON objects. Pure conversions, any
// thread.
#pragma once

#include <json/value.h>

#include "platform/daded/DaDed.h"

Json::Value StatusReportToJson(const DaDedStatusReportRecord& record);
Json::Value ChannelReportToJson(const DaDedChannelReportRecord& record);
