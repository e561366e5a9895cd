// Part files of ours that their writers left behind.
#pragma once

#include <string_view>

// Makes the part file of windowsPath ("<windowsPath>.part", holding "cut
// short") in a child process that is then killed at work, as a download
// ends with its process; false when it could not be made so.
bool LeaveKilledPartFile(std::u16string_view windowsPath);
