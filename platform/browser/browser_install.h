// The browser's entries in the registry, as the system browser's
// set-up leaves them: its version under HKEY_LOCAL_MACHINE
// "SOFTWARE\Microsoft\Internet Explorer" and the (empty) per-program
// document-mode key below it.
#pragma once

namespace kybrowser {

inline constexpr char16_t kBrowserKey[] = u"SOFTWARE\\Microsoft\\Internet Explorer";
inline constexpr char16_t kBrowserEmulationKey[] =
    u"SOFTWARE\\Microsoft\\Internet Explorer\\MAIN\\FeatureControl\\FEATURE_BROWSER_EMULATION";

// Writes the entries when the browser's key is missing: "svcVersion"
// 11.0.9600.0 and the legacy "Version" 9.11.9600.0, and the emulation key.
// An existing browser key is left as it is (another version may be
// installed). Called whenever a browser window is created. False when the
// registry could not be written.
bool EnsureBrowserRegistered();

}  // namespace kybrowser
