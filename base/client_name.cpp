/*
 * Widens the UTF-8 name and compares it with g_clientName; null never matches.
 */
#include "base/client_name.h"

#include "base/globals.h"
#include "base/json_text.h"

bool IsClientName(const char* name) {
  return name != nullptr && g_clientName == Utf8ToWString(name);
}
