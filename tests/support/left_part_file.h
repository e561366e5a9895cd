// Part files of ours that their writers left behind, and writers that must
// make their part files the way file systems without unnamed files make them.
#pragma once

#include <string_view>

// Makes the part file of windowsPath ("<windowsPath>.part", holding "cut
// short") in a child process that is then killed at work, as a download
// ends with its process; false when it could not be made so.
bool LeaveKilledPartFile(std::u16string_view windowsPath);

// From now on this process can make no file without a name (O_TMPFILE), as
// on a file system that cannot: part files are then made under their names.
// For a child process of a test; false when the filter was not installed.
bool RefuseUnnamedFiles();
