// What a simulated device answers to each remote test, built from the test's
// request record (fields past a shorter request read 0).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/daded/device_profile.h"

namespace daded_standin {

// The answer record of test `code`; may be empty (an answer without data).
std::vector<std::uint8_t> RemoteTestAnswer(int code, std::span<const std::uint8_t> request,
                                           const DeviceProfile& device);

// The answer of a device that refuses a test it cannot run: result -1 and
// the message, in the record most tests answer with (the e-mail tests').
std::vector<std::uint8_t> RemoteTestRefusal(const std::string& message);

}  // namespace daded_standin
