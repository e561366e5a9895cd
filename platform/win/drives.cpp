/*
 * Maps drive letters to folders of this machine and answers Win32 drive, folder and attribute
 * queries from that table. The table is loaded on first use, under one mutex, from the environment
 * variable or a default of C: and D:; SetDriveTable replaces it and ResetDriveTable unloads it so
 * the next use reads the environment again. Windows paths are parsed into a drive and a list of
 * names with "." and ".." resolved. That result is either rebuilt as a full Windows path or joined
 * onto the drive's folder. GetFileAttributesW then stats the joined path.
 */
#include "platform/win/drives.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <mutex>

#include "platform/win/utf16.h"

namespace {

// Its first letter also serves as the current drive for paths that name no drive.
constexpr char16_t kWindowsDirectory[] = u"C:\\Windows";
constexpr char16_t kSystemDirectory[] = u"C:\\Windows\\System32";

struct DriveState {
  std::mutex lock;
  // False until the first lookup or SetDriveTable; ResetDriveTable clears it so the environment is
  // read again.
  bool loaded = false;
  // An ordered map, which gives CurrentDriveTable and GetLogicalDriveStringsW their letter order.
  std::map<char16_t, kyplat::DriveEntry> drives;
};

DriveState& State() {
  static DriveState* state = new DriveState;  // outlives every caller at exit
  return *state;
}

// ASCII only: any other character comes back unchanged, so it stays outside 'A' to 'Z' and
// StoreLocked drops it.
char16_t UpperLetter(char16_t c) {
  if (c >= u'a' && c <= u'z') return static_cast<char16_t>(c - u'a' + u'A');
  return c;
}

bool IsLetter(char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }

// Only spaces and tabs are trimmed; an all-blank text gives an empty string.
std::string Trim(std::string_view s) {
  size_t b = s.find_first_not_of(" \t");
  if (b == std::string_view::npos) return {};
  size_t e = s.find_last_not_of(" \t");
  return std::string(s.substr(b, e - b + 1));
}

std::string Lower(std::string s) {
  for (char& c : s) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return s;
}

// Compared without case: "CDROM" gives DRIVE_CDROM; an unknown name gives nothing and the caller
// skips the entry.
std::optional<UINT> KindFromName(const std::string& name) {
  static const std::pair<const char*, UINT> kKinds[] = {{"fixed", DRIVE_FIXED},
                                                        {"removable", DRIVE_REMOVABLE},
                                                        {"cdrom", DRIVE_CDROM},
                                                        {"remote", DRIVE_REMOTE},
                                                        {"ramdisk", DRIVE_RAMDISK}};
  for (const auto& [text, kind] : kKinds) {
    if (Lower(name) == text) return kind;
  }
  return std::nullopt;
}

std::vector<kyplat::DriveEntry> DefaultTable() {
  return {{u'C', DRIVE_FIXED, kyplat::DefaultDriveFolder(u'C')},
          {u'D', DRIVE_FIXED, kyplat::DefaultDriveFolder(u'D')}};
}

// Caller holds s.lock. Example: {'e', cdrom, ""} is stored as 'E' with DefaultDriveFolder('E'); a
// letter '1' is dropped; a second entry for the same letter overwrites the first.
void StoreLocked(DriveState& s, std::vector<kyplat::DriveEntry> drives) {
  s.drives.clear();
  for (kyplat::DriveEntry& d : drives) {
    d.letter = UpperLetter(d.letter);
    if (d.letter < u'A' || d.letter > u'Z') continue;
    if (d.folder.empty()) d.folder = kyplat::DefaultDriveFolder(d.letter);
    s.drives[d.letter] = std::move(d);
  }
  s.loaded = true;
}

void LoadLocked(DriveState& s) {
  if (s.loaded) return;
  // A variable that is set but empty parses to no entries, so the table is empty rather than the
  // default.
  const char* env = std::getenv("KYVIDEO_DRIVES");
  StoreLocked(s, env ? kyplat::ParseDriveTable(env) : DefaultTable());
}

std::optional<kyplat::DriveEntry> FindDrive(char16_t letter) {
  DriveState& s = State();
  std::lock_guard<std::mutex> guard(s.lock);
  LoadLocked(s);
  auto it = s.drives.find(UpperLetter(letter));
  if (it == s.drives.end()) return std::nullopt;
  return it->second;
}

bool IsSeparator(char16_t c) { return c == u'\\' || c == u'/'; }

// Characters no Windows name may hold; ':' only after the drive letter.
bool IsForbidden(char16_t c) {
  // Everything below 0x20 is refused, NUL included; ':' is refused too, because the caller starts
  // the scan past a leading drive's colon.
  return c < 0x20 || c == u'<' || c == u'>' || c == u':' || c == u'"' || c == u'|' || c == u'?' ||
         c == u'*';
}

struct WindowsPath {
  char16_t drive = u'C';
  // The views point into the caller's text, so a parsed path must not outlive it; both users
  // consume it at once.
  std::vector<std::u16string_view> parts;  // views into the text parsed
};

char16_t CurrentDrive() { return UpperLetter(kWindowsDirectory[0]); }

// Example: drive 'D' with parts {"a", "b"} gives "D:\a\b"; with no parts it gives "D:\".
std::u16string FullForm(const WindowsPath& path) {
  std::u16string full{path.drive, u':'};
  for (std::u16string_view part : path.parts) {
    full += u'\\';
    full += part;
  }
  if (path.parts.empty()) full += u'\\';
  return full;
}

// The drive and the names of a Windows path, or nothing when it is refused.
std::optional<WindowsPath> ParseWindowsPath(std::u16string_view path) {
  // The length first: a huge text is refused without a look at its content.
  if (path.empty() || path.size() >= MAX_PATH) return std::nullopt;
  // "X:a" counts as naming a drive too; only the first two characters are looked at.
  const bool drive = path.size() >= 2 && IsLetter(path[0]) && path[1] == u':';
  for (size_t i = drive ? 2 : 0; i < path.size(); ++i) {
    if (IsForbidden(path[i])) return std::nullopt;
  }
  WindowsPath parsed;
  std::u16string_view rest = path;
  if (drive) {
    parsed.drive = UpperLetter(path[0]);
    rest.remove_prefix(2);
  } else if (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1])) {
    return std::nullopt;  // "\\server\share", "\\?\", "\\.\"
  } else {
    // "\a" and "a" both land on the current drive; the leading separator becomes an empty part,
    // which is skipped.
    parsed.drive = CurrentDrive();
  }
  while (!rest.empty()) {
    // find_if gives the end when no separator is left, so sep equals rest.size() for the last
    // name.
    const size_t sep = std::find_if(rest.begin(), rest.end(), IsSeparator) - rest.begin();
    const std::u16string_view part = rest.substr(0, sep);
    // The min keeps the last name from removing one character past the end, since sep + 1 exceeds
    // the size there.
    rest.remove_prefix(std::min(rest.size(), sep + 1));
    // Empty parts come from doubled or leading separators and are ignored.
    if (part.empty() || part == u".") continue;
    if (part == u"..") {
      // ".." at the root is ignored: "C:\..\a" becomes "C:\a".
      if (!parsed.parts.empty()) parsed.parts.pop_back();
      continue;
    }
    parsed.parts.push_back(part);
  }
  // Checked again because the full form adds the drive and separators: a 258-character relative
  // name passes the first check but becomes "C:\" plus 258, which is 261 characters.
  if (FullForm(parsed).size() >= MAX_PATH) return std::nullopt;
  return parsed;
}

// On a null or too-small buffer, returns the size needed with the NUL and writes nothing;
// otherwise returns the length without it. "C:\Windows" is 10 characters: size 10 gives 11, size
// 11 writes it and gives 10.
UINT CopyOut(std::u16string_view text, LPWSTR buffer, UINT size) {
  const UINT length = static_cast<UINT>(text.size());
  if (!buffer || size < length + 1) return length + 1;
  std::copy(text.begin(), text.end(), buffer);
  buffer[length] = u'\0';
  return length;
}

}  // namespace

namespace kyplat {

std::string DefaultDriveFolder(char16_t letter) {
  std::string base;
  // XDG_DATA_HOME counts only when it is absolute; otherwise HOME is used, and /tmp when neither
  // serves.
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/') {
    base = xdg;
  } else if (const char* home = std::getenv("HOME"); home && *home) {
    base = std::string(home) + "/.local/share";
  } else {
    base = "/tmp";
  }
  // The letter is lowered: 'D' gives "<base>/kyvideo/drives/d".
  const char c = static_cast<char>(UpperLetter(letter) - u'A' + 'a');
  return base + "/kyvideo/drives/" + std::string(1, c);
}

std::vector<DriveEntry> ParseDriveTable(std::string_view text) {
  std::vector<DriveEntry> drives;
  while (!text.empty()) {
    // For the last entry end is npos, and substr(0, npos) takes the whole rest.
    const size_t end = text.find(';');
    const std::string entry = Trim(text.substr(0, end));
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    // "X:=kind" or "X:=kind:folder"; the folder may hold further colons.
    if (entry.size() < 4 || !IsLetter(static_cast<char16_t>(entry[0])) || entry[1] != ':' ||
        entry[2] != '=') {
      continue;
    }
    // Example: "E:=cdrom:/mnt/x:y" gives rest "cdrom:/mnt/x:y"; the first colon, at 5, yields kind
    // "cdrom" and folder "/mnt/x:y".
    const std::string rest = entry.substr(3);
    const size_t colon = rest.find(':');
    std::optional<UINT> kind = KindFromName(Trim(rest.substr(0, colon)));
    if (!kind) continue;
    DriveEntry d;
    d.letter = UpperLetter(static_cast<char16_t>(entry[0]));
    d.type = *kind;
    // Without a colon the folder stays empty, and StoreLocked gives it the default folder.
    if (colon != std::string::npos) d.folder = Trim(rest.substr(colon + 1));
    drives.push_back(std::move(d));
  }
  return drives;
}

// Letters are normalised and invalid ones dropped by StoreLocked, which also marks the table
// loaded.
void SetDriveTable(std::vector<DriveEntry> drives) {
  DriveState& s = State();
  std::lock_guard<std::mutex> guard(s.lock);
  StoreLocked(s, std::move(drives));
}

void ResetDriveTable() {
  DriveState& s = State();
  std::lock_guard<std::mutex> guard(s.lock);
  // The table is loaded again on the next lookup.
  s.loaded = false;
  s.drives.clear();
}

std::vector<DriveEntry> CurrentDriveTable() {
  DriveState& s = State();
  std::lock_guard<std::mutex> guard(s.lock);
  LoadLocked(s);
  std::vector<DriveEntry> out;
  // Copied out, so the caller reads it with the lock released.
  for (const auto& [letter, d] : s.drives) out.push_back(d);
  return out;
}

std::optional<std::u16string> FullWindowsPath(std::u16string_view path) {
  std::optional<WindowsPath> parsed = ParseWindowsPath(path);
  if (!parsed) return std::nullopt;
  return FullForm(*parsed);
}

std::optional<std::string> MapWindowsPath(std::u16string_view path) {
  std::optional<WindowsPath> parsed = ParseWindowsPath(path);
  if (!parsed) return std::nullopt;
  std::optional<DriveEntry> drive = FindDrive(parsed->drive);
  if (!drive) return std::nullopt;
  std::string out = drive->folder;
  // Each name is converted to UTF-8 and joined with '/'; nothing here checks the file system.
  for (std::u16string_view part : parsed->parts) out += "/" + kyplat::Utf16ToUtf8(part);
  return out;
}

std::string OwnFilePath(std::u16string_view path) {
  std::string out = kyplat::Utf16ToUtf8(path);
  // Only the separator changes; there is no drive mapping or check.
  std::replace(out.begin(), out.end(), '\\', '/');
  return out;
}

}  // namespace kyplat

// Example: drives C and D give "C:\" NUL "D:\" NUL, 8 characters; 9 are needed with the final NUL.
DWORD GetLogicalDriveStringsW(DWORD bufferLength, LPWSTR buffer) {
  std::u16string text;
  for (const kyplat::DriveEntry& d : kyplat::CurrentDriveTable()) {
    text += d.letter;
    text += u":\\";
    text += u'\0';
  }
  const DWORD length = static_cast<DWORD>(text.size());
  if (!buffer || bufferLength < length + 1) return length + 1;
  std::copy(text.begin(), text.end(), buffer);
  buffer[length] = u'\0';
  return length;
}

UINT GetDriveTypeW(LPCWSTR rootPath) {
  if (!rootPath) return DRIVE_NO_ROOT_DIR;
  std::u16string_view root(rootPath);
  // Only "X:", "X:\" and "X:/" are accepted.
  if (root.size() < 2 || root.size() > 3 || !IsLetter(root[0]) || root[1] != u':' ||
      (root.size() == 3 && root[2] != u'\\' && root[2] != u'/')) {
    return DRIVE_NO_ROOT_DIR;
  }
  std::optional<kyplat::DriveEntry> drive = FindDrive(root[0]);
  return drive ? drive->type : DRIVE_NO_ROOT_DIR;
}

UINT GetWindowsDirectoryW(LPWSTR buffer, UINT size) {
  return CopyOut(kWindowsDirectory, buffer, size);
}

UINT GetSystemDirectoryW(LPWSTR buffer, UINT size) {
  return CopyOut(kSystemDirectory, buffer, size);
}

DWORD GetFileAttributesW(LPCWSTR path) {
  if (!path) return INVALID_FILE_ATTRIBUTES;
  std::optional<std::string> native = kyplat::MapWindowsPath(path);
  struct stat st {};
  if (!native || ::stat(native->c_str(), &st) != 0) return INVALID_FILE_ATTRIBUTES;
  // A directory is never marked read-only; anything else is when this process cannot write it.
  DWORD attributes = S_ISDIR(st.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : 0;
  if (!S_ISDIR(st.st_mode) && ::access(native->c_str(), W_OK) != 0) {
    attributes |= FILE_ATTRIBUTE_READONLY;
  }
  // FILE_ATTRIBUTE_NORMAL stands in only when no other bit was set.
  return attributes ? attributes : FILE_ATTRIBUTE_NORMAL;
}
