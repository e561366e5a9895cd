/*
 * Checks whether a given name is the client name currently set.
 */
#include "control/client_name.h"

#include "control/globals.h"
#include "control/json_text.h"

bool IsClientName(const char* name) {
  // A null name never matches; otherwise the comparison is exact, case included.
  return name != nullptr && g_clientName == Utf8ToWString(name);
}
