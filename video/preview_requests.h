// Live-preview requests of the page (MainTypes 5, 44 and 123).
#pragma once

#include <json/value.h>

#include <cstdint>
#include <string>

class CKyVideoCtrl;

std::u16string PreviewRequest(int32_t subType, const Json::Value& data, CKyVideoCtrl* control);
// These two answer nothing; the router keeps "-1".
void PreviewBitrateOsdRequest(const Json::Value& data, CKyVideoCtrl* control);
void PreviewResolutionOsdRequest(CKyVideoCtrl* control, const Json::Value& data);
