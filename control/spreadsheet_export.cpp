#include "control/spreadsheet_export.h"

#include "control/json_text.h"

// No spreadsheet application is reachable yet.
std::u16string ExportExcel(const Json::Value& /*data*/) { return MakeResultCode(1); }
