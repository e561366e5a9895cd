// Small helpers of the video dialogs: per-pane reply items, a date's or a
// time's part read from a request, the ANSI form of a download's path and the
// pane menu's dialog font.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <json/value.h>

#include "platform/gdi/wingdi.h"

// Per-pane reply items of the grid requests: {"Code":code} and
// {"Channel":channel,"Code":code}.
Json::Value CodeOnly(int code);
Json::Value ChannelCode(const Json::Value& channel, int code);

// A date's or a time's part ("Month", "Hour"...): its low byte, 0 when absent.
uint8_t ReadByte(const Json::Value& obj, const char* key);

// The ANSI form of a text, or nothing when the code page cannot spell it
// exactly (a character it lacks would become '?' or a look-alike) or it
// holds a zero, which would end it early.
std::optional<std::string> ExactAnsi(std::u16string_view text);

// The 8-point "MS Shell Dlg 2" font at the screen's resolution. The caller
// deletes it.
HFONT CreateDialogFont();
