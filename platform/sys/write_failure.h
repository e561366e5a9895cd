// Why a file could not be made or written, in words a person can act on,
// naming the folder to look at: "folder sub does not exist", "no permission
// to write in folder /srv/c", "folder /mnt/cd is on a read-only disk", "no
// space left on the disk of folder /srv/c". For messages only: it looks at
// the folders after the failure, and changes nothing.
#pragma once

#include <string>
#include <string_view>

namespace kyplat {

// A file of this machine. error is what the failed call left in errno, 0
// when the caller does not know it: the reason is the system's own when it
// gave one (the folders only refine it), and what the folders show when it
// did not.
// makesFolders: the writer makes missing folders itself, so a missing
// folder is no reason, the folder it would be made in may be. Empty when
// nothing explains it (a writer that failed for reasons of its own).
std::string WhyNotWritten(const std::string& file, int error, bool makesFolders);

// The same for a file named by a Windows path, whose writer makes the
// folders it needs: the reason names the folder where it lies on this
// machine. Empty for a path the drive table does not map (the path rules
// say why those are refused).
std::string WhyNotWrittenWindows(std::u16string_view windowsPath, int error);

// For a writer given up on while its disk holds it: names the file's folder
// without looking at it (a look would wait on the same disk).
std::string DiskDidNotAnswer(const std::string& file);

}  // namespace kyplat
