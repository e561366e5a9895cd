// Spreadsheet export (MainType 109).
#pragma once

#include <json/value.h>

#include <string>

std::u16string ExportExcel(const Json::Value& data);
