// Requests that only the local machine answers (MainTypes 25, 28, 31, 54).
#pragma once

#include <json/value.h>

#include <cstdint>
#include <string>

std::u16string OpenPictureOrFolder(int32_t subType, const Json::Value& data);
std::u16string GetPluginVersion();
std::u16string GetFirstDayOfWeek();
std::u16string ChooseParamFileRequest(int32_t subType);
