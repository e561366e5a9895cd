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
constexpr DWORD FILE_ATTRIBUTE_REPARSE_POINT = 0x400;
// The path is found as kyplat::MapWindowsPath finds it. INVALID_FILE_ATTRIBUTES
// when nothing is there or the path is refused; FILE_ATTRIBUTE_REPARSE_POINT
// alone for a link that leads nowhere or out of its drive (the name is taken,
// but by nothing usable).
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

// Paths that a page, a settings file or a device names are Windows paths,
// and only the window layer turns them into files of this machine: these two
// calls, GetFileAttributesW, RegularFile (regular_file.h) and CreateNewFile
// (new_file.h). '/' counts as '\'. "X:\a" and "X:a" lie on drive X:; "\a"
// and "a" on the current drive, the drive of the Windows folder (C:). "."
// parts are dropped and ".." stops at the drive's root. As on Windows, the
// trailing dots and spaces of a name are dropped. Refused: UNC and device
// paths ("\\server\share", "\\?\...", "\\.\..."), a NUL or any other control
// character, the characters Windows forbids in names (< > : " | ? *, the
// drive's colon aside), a name of dots and spaces alone, the device names
// (CON, PRN, AUX, NUL, COM1-9, LPT1-9, any case, with or without an
// extension), a name this machine cannot hold (a surrogate without its
// partner, more than 255 bytes in UTF-8), and a path (as given or in full)
// of MAX_PATH characters or more.
//
// The full form, "D:\a\b" ("D:\" for the root); the drive need not exist.
std::optional<std::u16string> FullWindowsPath(std::u16string_view path);
// This machine's path, found as Windows finds it: each name that exists
// matches its entry whatever its case (the exact spelling first), and a link
// counts only where it leads to something inside the drive's folder. The
// names that do not exist yet follow as given. Nothing when the path is
// refused, its drive is not in the table or a folder on the way leads out of
// the drive. For a look or a message only: a file is opened through
// RegularFile and created through CreateNewFile, which hold to what they
// found.
std::optional<std::string> MapWindowsPath(std::u16string_view path);

// The process's own files, which no page, settings file or device names (the
// module folder and the files beside it, the registry file, the device
// profiles, the desktop program's folder): this machine's path as it is,
// except that '\' separates folders like '/'. Never for a path a page gave.
std::string OwnFilePath(std::u16string_view path);

}  // namespace kyplat
