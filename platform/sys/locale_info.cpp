#include "platform/sys/locale_info.h"

#include <langinfo.h>
#include <locale.h>

#include <algorithm>
#include <cstdint>
#include <mutex>

namespace {

std::mutex g_overrideLock;
std::optional<std::u16string> g_override;

// Day of the week of a civil date, 0 Sunday to 6 Saturday.
int WeekdayOf(int year, int month, int day) {
  year -= month <= 2;
  const int era = (year >= 0 ? year : year - 399) / 400;
  const int yoe = year - era * 400;
  const int doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  const long days = static_cast<long>(era) * 146097 + doe - 719468;  // since 1970-01-01, a Thursday
  return static_cast<int>(((days % 7) + 7 + 4) % 7);
}

// 0 Monday .. 6 Sunday from the environment's time locale; Sunday (the C
// locale's answer) when it names no installed locale.
int LocaleFirstDay() {
  int sundayBased = 0;
#if defined(__GLIBC__)
  locale_t loc = newlocale(LC_TIME_MASK, "", static_cast<locale_t>(nullptr));
  if (!loc) loc = newlocale(LC_TIME_MASK, "C", static_cast<locale_t>(nullptr));
  if (loc) {
    // The week's first day is counted (1-based) from a reference date, the
    // number YYYYMMDD handed back in place of the text pointer.
    const auto reference = static_cast<unsigned>(
        reinterpret_cast<std::uintptr_t>(nl_langinfo_l(_NL_TIME_WEEK_1STDAY, loc)));
    const char* first = nl_langinfo_l(_NL_TIME_FIRST_WEEKDAY, loc);
    const int offset = first && *first >= 1 && *first <= 7 ? *first - 1 : 0;
    if (reference >= 10000101) {
      const int weekday =
          WeekdayOf(static_cast<int>(reference / 10000), static_cast<int>(reference / 100 % 100),
                    static_cast<int>(reference % 100));
      sundayBased = (weekday + offset) % 7;
    }
    freelocale(loc);
  }
#endif
  return (sundayBased + 6) % 7;
}

}  // namespace

namespace kyplat {

void SetFirstDayOfWeekOverride(std::optional<std::u16string> text) {
  std::lock_guard<std::mutex> guard(g_overrideLock);
  g_override = std::move(text);
}

}  // namespace kyplat

int GetLocaleInfoW(LCID locale, LCTYPE type, LPWSTR data, int size) {
  if (type != LOCALE_IFIRSTDAYOFWEEK) return 0;
  if (locale != LOCALE_USER_DEFAULT && locale != LOCALE_SYSTEM_DEFAULT) return 0;
  std::optional<std::u16string> forced;
  {
    std::lock_guard<std::mutex> guard(g_overrideLock);
    forced = g_override;
  }
  const std::u16string text =
      forced ? *forced : std::u16string(1, static_cast<char16_t>(u'0' + LocaleFirstDay()));
  if (text.empty()) return 0;
  const int needed = static_cast<int>(text.size()) + 1;
  if (size == 0) return needed;
  if (!data || size < needed) return 0;
  std::copy(text.begin(), text.end(), data);
  data[text.size()] = u'\0';
  return needed;
}
