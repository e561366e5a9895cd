// Logical drives, the Windows folders and file attributes, in the Win32 shape
// the control uses. Drive letters stand for folders of this machine: the
// drive table comes from KYVIDEO_DRIVES, e.g. "C:=fixed:/srv/c;D:=fixed;E:=cdrom"
// (kinds fixed, removable, cdrom, remote, ramdisk; a drive without a folder
// gets <data home>/kyvideo/drives/<letter>, the data home being $XDG_DATA_HOME
// or ~/.local/share). Unset, the table is C: (holding Windows) and D:, both
// fixed; set but empty, there is no drive. Windows lives in C:\Windows.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win/win32.h"

constexpr UINT DRIVE_UNKNOWN = 0;
constexpr UINT DRIVE_NO_ROOT_DIR = 1;
constexpr UINT DRIVE_REMOVABLE = 2;
constexpr UINT DRIVE_FIXED = 3;
constexpr UINT DRIVE_REMOTE = 4;
constexpr UINT DRIVE_CDROM = 5;
constexpr UINT DRIVE_RAMDISK = 6;

// "C:\", "D:\", ... in letter order, each ending with a NUL, and one more NUL.
// Returns the length without the last NUL, or, when the buffer is too small,
// the length it needs (with that NUL) and writes nothing.
DWORD GetLogicalDriveStringsW(DWORD bufferLength, LPWSTR buffer);
// The kind of the drive whose root is "X:\" (or "X:"); DRIVE_NO_ROOT_DIR for
// any other text and for a letter that is not in the table.
UINT GetDriveTypeW(LPCWSTR rootPath);
// Both return the length written (without the NUL), or the size needed (with
// it) when the buffer is too small.
UINT GetWindowsDirectoryW(LPWSTR buffer, UINT size);
UINT GetSystemDirectoryW(LPWSTR buffer, UINT size);

constexpr DWORD INVALID_FILE_ATTRIBUTES = 0xFFFFFFFFu;
constexpr DWORD FILE_ATTRIBUTE_READONLY = 0x01;
constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x10;
constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x80;
// A drive path ("D:\a") goes through the drive table, any other path is this
// machine's own. INVALID_FILE_ATTRIBUTES when nothing is there.
DWORD GetFileAttributesW(LPCWSTR path);

namespace kyplat {

struct DriveEntry {
  char16_t letter = u'C';  // 'A' to 'Z'
  UINT type = DRIVE_FIXED;
  std::string folder;  // this machine's folder behind the drive (UTF-8)
};

// Replaces the table (tests). Letters are upper-cased; a later entry for the
// same letter wins; entries with other letters are dropped.
void SetDriveTable(std::vector<DriveEntry> drives);
// Back to the table of KYVIDEO_DRIVES (read again) or the default.
void ResetDriveTable();
std::vector<DriveEntry> CurrentDriveTable();  // in letter order
// The KYVIDEO_DRIVES syntax; malformed entries are skipped.
std::vector<DriveEntry> ParseDriveTable(std::string_view text);
std::string DefaultDriveFolder(char16_t letter);

// "D:\a\b" (either separator, "D:a" too) to the folder of D: + "/a/b".
// "." parts are dropped and ".." stops at the drive's root, as on Windows, so
// the result never leaves the drive's folder. Nothing for a letter without a
// drive or a text that is not a drive path. The text ends at its first NUL.
std::optional<std::string> MapWindowsPath(std::u16string_view path);
// A drive path mapped as above; any other text as this machine's own path.
std::optional<std::string> ResolveFilePath(std::u16string_view path);

}  // namespace kyplat
