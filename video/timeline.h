// The time bar; its window is made by MainType 90 once it is built.
#pragma once

#include <json/value.h>

#include <cstdint>
#include <string>

#include "platform/win/cwnd.h"

class CKyVideoCtrl;

class CTimeline : public CWnd {};

// MainType 90: answers "0".
std::u16string TimelineRequest(const Json::Value& data, CKyVideoCtrl* control, int32_t subType);
