// Spreadsheet export (MainType 109) through the automation interface of the
// installed spreadsheet application.
#pragma once

#include <json/value.h>

#include "base/request.h"

#include <span>
#include <string>
#include <string_view>

#include "platform/com/com.h"

// Looks the member up by name and invokes it with kind (DISPATCH_METHOD,
// DISPATCH_PROPERTYGET or DISPATCH_PROPERTYPUT; a put's one argument is the
// new value). args are in automation order, last argument first. result may be
// null. Answers the HRESULT of the look-up or of the call.
HRESULT InvokeDispatch(WORD kind, VARIANT* result, IDispatch* object, std::u16string_view name,
                       std::span<VARIANT> args);

std::u16string ExportExcel(const Request& request);
