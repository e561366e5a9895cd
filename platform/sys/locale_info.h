// Locale information in the Win32 shape; only what the control asks for.
#pragma once

#include <optional>
#include <string>

#include "platform/sys/win_types.h"

using LCID = DWORD;
using LCTYPE = DWORD;

constexpr LCID LOCALE_USER_DEFAULT = 0x0400;
constexpr LCID LOCALE_SYSTEM_DEFAULT = 0x0800;
constexpr LCTYPE LOCALE_IFIRSTDAYOFWEEK = 0x100C;  // "0" Monday .. "6" Sunday

// LOCALE_IFIRSTDAYOFWEEK of the user's or the system's default locale, both
// being the locale the environment names for times (LC_ALL, LC_TIME, LANG),
// read without changing the process's own. Returns the characters written
// with the NUL, the size needed when size is 0, and 0 for another item or
// locale, or a buffer too small.
int GetLocaleInfoW(LCID locale, LCTYPE type, LPWSTR data, int size);

namespace kyplat {

// Tests: the first-day-of-week text to answer instead of the locale's (an
// empty text makes the call fail); nullopt goes back to the locale.
void SetFirstDayOfWeekOverride(std::optional<std::u16string> text);

}  // namespace kyplat
