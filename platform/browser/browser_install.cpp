/*
 * Registers the browser under HKEY_LOCAL_MACHINE by writing two version strings and ensuring the
 * emulation key, skipping all of it once the browser key exists.
 */
#include "platform/browser/browser_install.h"

#include "platform/com/registry.h"

namespace kybrowser {

bool EnsureBrowserRegistered() {
  // An existing key returns true without checking its values or the emulation key.
  if (kycom::RegKeyExists(HKEY_LOCAL_MACHINE, kBrowserKey)) return true;
  // The && chain stops at the first failed write, leaving later entries unwritten.
  return kycom::RegSetString(HKEY_LOCAL_MACHINE, kBrowserKey, u"svcVersion", u"11.0.9600.0") ==
             ERROR_SUCCESS &&
         kycom::RegSetString(HKEY_LOCAL_MACHINE, kBrowserKey, u"Version", u"9.11.9600.0") ==
             ERROR_SUCCESS &&
         kycom::RegEnsureKey(HKEY_LOCAL_MACHINE, kBrowserEmulationKey) == ERROR_SUCCESS;
}

}  // namespace kybrowser
