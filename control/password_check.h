// The password check of MainType 127.
#pragma once

#include <json/value.h>

#include <string>

std::u16string CheckPassword(const Json::Value& data);
