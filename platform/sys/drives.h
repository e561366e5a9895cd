// Logical drives, the Windows folders and the text rule of Windows paths, in
// the Win32 shape the control uses. Drive letters stand for folders of this machine: the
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

#include "platform/sys/win_types.h"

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

namespace kyplat {

struct DriveEntry {
  char16_t letter = u'C';  // 'A' to 'Z'
  UINT type = DRIVE_FIXED;
  std::string folder;  // this machine's folder behind the drive (UTF-8)
};

// Replaces the table (tests). Letters are upper-cased; a later entry for the
// same letter wins; entries with other letters are dropped.
void SetDriveTable(std::vector<DriveEntry> drives);
// Back to the table of KYVIDEO_DRIVES (read again) or the default. An entry
// of KYVIDEO_DRIVES that is no drive is said once when the table is read,
// on standard error and in the diagnostic log, with the entry.
void ResetDriveTable();
std::vector<DriveEntry> CurrentDriveTable();  // in letter order
// The KYVIDEO_DRIVES syntax; malformed entries are skipped, each said in
// *malformed (the entry and why) when given.
std::vector<DriveEntry> ParseDriveTable(std::string_view text,
                                        std::vector<std::string>* malformed = nullptr);
std::string DefaultDriveFolder(char16_t letter);
// The table's entry of a letter, any case.
std::optional<DriveEntry> FindDriveEntry(char16_t letter);

// Paths that a page, a settings file or a device names are Windows paths,
// and only the window layer turns them into files of this machine (the
// calls of path_walk.h, RegularFile and CreateNewFile). '/' counts as '\'.
// "X:\a" and "X:a" lie on drive X:; "\a" and "a" on the current drive, the
// drive of the Windows folder (C:). "." parts are dropped and ".." stops at
// the drive's root. As on Windows, the trailing dots and spaces of a name
// are dropped. Refused: UNC and device paths ("\\server\share",
// "\\?\...", "\\.\..."), a NUL or any other control character, the
// characters Windows forbids in names (< > : " | ? *, the drive's colon
// aside), a name of dots and spaces alone, the device names (CON, PRN, AUX,
// NUL, COM1-9, LPT1-9, any case, with or without an extension), a name this
// machine cannot hold (a surrogate without its partner, more than 255 bytes
// in UTF-8), and a path (as given or in full) of MAX_PATH characters or more.

// The drive and the names of a Windows path after that rule (trailing dots
// and spaces gone, "." and ".." applied); nothing when it is refused.
struct WindowsPathNames {
  char16_t drive = u'C';
  std::vector<std::u16string> names;
};
std::optional<WindowsPathNames> ParseWindowsPathNames(std::u16string_view path);
// The full form, "D:\a\b" ("D:\" for the root); the drive need not exist.
std::optional<std::u16string> FullWindowsPath(std::u16string_view path);

// The rules a Windows path can break, for the reason of a refusal.
enum class PathRule {
  kEmpty,
  kNetworkPath,  // "\\server\share", "\\?\...", "\\.\..."
  kControlCharacter,
  kForbiddenCharacter,
  kLoneSurrogate,
  kDotsAndSpaces,
  kDeviceName,
  kNameTooLong,
  kPathTooLong,
  kNoSuchDrive,
  kLinkLeavesDrive,
};
// Each refusal of the rule (and of a link leading out, which the walk finds)
// is noted for the thread that asked, with its drive (0 when the path names
// none). TakePathRefusal answers the last one noted since the last call, as
// one text for the diagnostic log ("path on drive Q: refused: the drive is
// not in the drive table"; never the path itself), or an empty text.
void NotePathRefusal(PathRule rule, char16_t drive);
std::string TakePathRefusal();

// The process's own files, which no page, settings file or device names (the
// module folder and the files beside it, the registry file, the device
// profiles, the desktop program's folder): this machine's path as it is,
// except that '\' separates folders like '/'. Never for a path a page gave.
std::string OwnFilePath(std::u16string_view path);

}  // namespace kyplat
