// Failures that repeat with every call (a device that refuses a kind of
// request at every call) are said once in the diagnostic log, not at every
// call.
#pragma once

#include <string>

namespace kyplat {

// True the first time this process asks about `key`, false ever after.
bool FirstTimeSaid(const std::string& key);

}  // namespace kyplat
