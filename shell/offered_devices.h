// The devices a person gave Tessera through KYVIDEO_DEVICES, offered to the
// sample page: the control reaches them through the device library, which
// reads the same profiles in the page's process; the page only learns which
// addresses to put in its login fields.
#pragma once

#include <string>

// The sample page's query naming them: "?devices=" and, escaped, a JSON
// array of {"name", "address", "port"} (with "userName" where the profile
// gives one, and "camera": true for a camera over RTSP; never a password),
// in the order of the files' names. Empty when no profile there names an
// address and a port. A file that is no profile is left out without a word:
// the device library says why it refuses it.
std::u16string OfferedDevicesQuery();
