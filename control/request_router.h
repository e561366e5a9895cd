// "SendMsgToPlugin": parse the request, route it by "MainType", answer.
#pragma once

#include <optional>
#include <string>
#include <string_view>

class CKyVideoCtrl;

// The reply text, or nullopt (a null string) when the request is not JSON.
// Never throws.
std::optional<std::u16string> RouteRequest(CKyVideoCtrl& control, std::u16string_view request);

// The MainType handlers whose reply is "0" and that do nothing else.
std::u16string NoOpRequest();
