/*
 * Keeps one process-wide drive table, read from KYVIDEO_DRIVES on the first lookup after start or
 * reset and guarded by one mutex, and answers the Win32 drive and folder calls from it. Windows
 * path text is checked and split into a drive and names in ParseWindowsPath. Each refusal is
 * recorded for the calling thread, so a later TakePathRefusal can turn the last one into a log
 * line. Nothing here touches the disk: folders behind drives are only named.
 */
#include "platform/sys/drives.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>

#include "platform/sys/diag_log.h"
#include "platform/sys/utf16.h"

namespace {

// Its first character is the current drive that paths without a letter fall on.
constexpr char16_t kWindowsDirectory[] = u"C:\\Windows";
constexpr char16_t kSystemDirectory[] = u"C:\\Windows\\System32";
// The longest name this machine's file systems hold, in bytes.
constexpr size_t kMaxDriveNameBytes = 255;

// Every field is read and written only under lock; loaded tells an empty table taken from an empty
// KYVIDEO_DRIVES apart from a table not read yet.
struct DriveState {
  std::mutex lock;
  bool loaded = false;
  std::map<char16_t, kyplat::DriveEntry> drives;
};

DriveState& Drives() {
  static DriveState* state = new DriveState;  // outlives every caller at exit
  return *state;
}

char16_t UpperLetter(char16_t c) {
  if (c >= u'a' && c <= u'z') return static_cast<char16_t>(c - u'a' + u'A');
  return c;
}

bool IsLetter(char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }

std::string TrimSpaces(std::string_view s) {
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

// Matches the kind name without regard to case, so "CDROM" and "cdrom" both give DRIVE_CDROM.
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

// The caller holds s.lock. Since map assignment overwrites, a later entry for a letter replaces an
// earlier one. loaded is set even when no entry survives, so an empty table is not read again.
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

// An entry that is no drive would otherwise leave its drive out with no
// word of why: the paths on it are then refused.
void SayMalformed(const std::vector<std::string>& malformed) {
  for (const std::string& entry : malformed) {
    std::fprintf(stderr, "kyvideo: KYVIDEO_DRIVES entry %s ignored\n", entry.c_str());
    KY_LOG(kWarn, "drives", "KYVIDEO_DRIVES entry %s ignored", entry.c_str());
  }
}

// Only the first call after a reset reads the environment; unset gives the default table, while
// set but empty gives no drive.
void LoadLocked(DriveState& s) {
  if (s.loaded) return;
  const char* env = std::getenv("KYVIDEO_DRIVES");
  if (!env) {
    StoreLocked(s, DefaultTable());
    return;
  }
  std::vector<std::string> malformed;
  StoreLocked(s, kyplat::ParseDriveTable(env, &malformed));
  SayMalformed(malformed);
}

// Returns a copy, so the caller holds nothing inside the map once the lock is released.
std::optional<kyplat::DriveEntry> FindDrive(char16_t letter) {
  DriveState& s = Drives();
  std::lock_guard<std::mutex> guard(s.lock);
  LoadLocked(s);
  auto it = s.drives.find(UpperLetter(letter));
  if (it == s.drives.end()) return std::nullopt;
  return it->second;
}

bool IsSeparator(char16_t c) { return c == u'\\' || c == u'/'; }

// Characters no Windows name may hold; ':' only after the drive letter.
bool IsForbidden(char16_t c) {
  return c < 0x20 || c == u'<' || c == u'>' || c == u':' || c == u'"' || c == u'|' || c == u'?' ||
         c == u'*';
}

char16_t CurrentDrive() { return UpperLetter(kWindowsDirectory[0]); }

// Drive 'D' with names {"a","b"} gives "D:\a\b"; with no names it gives "D:\".
std::u16string FullForm(const kyplat::WindowsPathNames& path) {
  std::u16string full{path.drive, u':'};
  for (const std::u16string& name : path.names) {
    full += u'\\';
    full += name;
  }
  if (path.names.empty()) full += u'\\';
  return full;
}

bool IsSurrogateUnit(char16_t c) { return c >= 0xD800 && c <= 0xDFFF; }
bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }

// A surrogate without its partner has no UTF-8 form: no name of this
// machine could hold it.
bool HasLoneSurrogate(std::u16string_view text) {
  for (size_t i = 0; i < text.size(); ++i) {
    if (!IsSurrogateUnit(text[i])) continue;
    if (!IsHighSurrogate(text[i]) || i + 1 == text.size() || !IsSurrogateUnit(text[i + 1]) ||
        IsHighSurrogate(text[i + 1])) {
      return true;
    }
    ++i;
  }
  return false;
}

// CON, PRN, AUX, NUL, COM1-9 and LPT1-9 name devices on Windows whatever
// follows their first dot and whatever their case.
bool IsDeviceName(std::u16string_view name) {
  std::u16string_view base = name.substr(0, name.find(u'.'));
  while (!base.empty() && base.back() == u' ') base.remove_suffix(1);
  std::string upper;
  for (char16_t c : base) {
    if (c > 0x7F) return false;
    upper += static_cast<char>(UpperLetter(c));
  }
  if (upper == "CON" || upper == "PRN" || upper == "AUX" || upper == "NUL") return true;
  return upper.size() == 4 &&
         (upper.compare(0, 3, "COM") == 0 || upper.compare(0, 3, "LPT") == 0) && upper[3] >= '1' &&
         upper[3] <= '9';
}

// Only the latest refusal of each thread is held; a new one overwrites it.
thread_local std::optional<std::pair<kyplat::PathRule, char16_t>> t_lastRefusal;

// Returns nullopt so that a refusing branch can note its rule and return in one statement.
std::nullopt_t Refused(kyplat::PathRule rule, char16_t drive) {
  kyplat::NotePathRefusal(rule, drive);
  return std::nullopt;
}

const char* RuleText(kyplat::PathRule rule) {
  using kyplat::PathRule;
  switch (rule) {
    case PathRule::kEmpty:
      return "an empty path";
    case PathRule::kNetworkPath:
      return "a network or device path";
    case PathRule::kControlCharacter:
      return "a control character";
    case PathRule::kForbiddenCharacter:
      return "a character Windows forbids in names";
    case PathRule::kLoneSurrogate:
      return "a surrogate without its partner";
    case PathRule::kDotsAndSpaces:
      return "a name of dots and spaces alone";
    case PathRule::kDeviceName:
      return "a device name";
    case PathRule::kNameTooLong:
      return "a name longer than 255 bytes";
    case PathRule::kPathTooLong:
      return "260 characters or more";
    case PathRule::kNoSuchDrive:
      return "the drive is not in the drive table";
    case PathRule::kLinkLeavesDrive:
      return "a link leads out of the drive";
  }
  // Reached only for a value outside the enumerators.
  return "refused";
}

// The drive and the names of a Windows path, or nothing when it is refused.
std::optional<kyplat::WindowsPathNames> ParseWindowsPath(std::u16string_view path) {
  // The letter is found before any check so that each refusal can name its drive.
  const bool drive = path.size() >= 2 && IsLetter(path[0]) && path[1] == u':';
  const char16_t letter = drive ? UpperLetter(path[0]) : CurrentDrive();
  // The length first: a huge text is refused without a look at its content.
  if (path.empty()) return Refused(kyplat::PathRule::kEmpty, 0);
  if (path.size() >= MAX_PATH) return Refused(kyplat::PathRule::kPathTooLong, letter);
  // Only checked without a drive prefix: after "C:" doubled separators just make empty names,
  // which are skipped.
  if (!drive && path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1])) {
    return Refused(kyplat::PathRule::kNetworkPath, 0);  // "\\server\share", "\\?\", "\\.\"
  }
  // Starts past "X:" so the drive's colon passes, while any later colon is refused. Control
  // characters are tested before IsForbidden, which also covers them, so that they get their own
  // rule.
  for (size_t i = drive ? 2 : 0; i < path.size(); ++i) {
    if (path[i] < 0x20) return Refused(kyplat::PathRule::kControlCharacter, letter);
    if (IsForbidden(path[i])) return Refused(kyplat::PathRule::kForbiddenCharacter, letter);
  }
  if (HasLoneSurrogate(path)) return Refused(kyplat::PathRule::kLoneSurrogate, letter);
  kyplat::WindowsPathNames parsed;
  parsed.drive = letter;
  std::u16string_view rest = path;
  if (drive) rest.remove_prefix(2);
  // "C:\a\.\b\..\c" yields {a, c}; ".." at the root is dropped, not refused.
  while (!rest.empty()) {
    const size_t sep = std::find_if(rest.begin(), rest.end(), IsSeparator) - rest.begin();
    std::u16string_view name = rest.substr(0, sep);
    // When no separator is left, sep equals rest.size(), and min keeps the removal inside the
    // view.
    rest.remove_prefix(std::min(rest.size(), sep + 1));
    if (name.empty() || name == u".") continue;
    if (name == u"..") {
      if (!parsed.names.empty()) parsed.names.pop_back();
      continue;
    }
    // Windows drops the trailing dots and spaces of a name; one made of
    // nothing else names nothing.
    while (!name.empty() && (name.back() == u'.' || name.back() == u' ')) name.remove_suffix(1);
    // "..." and ". " are not "." or "..", so trimming leaves nothing and they are refused.
    if (name.empty()) return Refused(kyplat::PathRule::kDotsAndSpaces, letter);
    if (IsDeviceName(name)) return Refused(kyplat::PathRule::kDeviceName, letter);
    // Names here hold at most 255 bytes, in UTF-8.
    if (kyplat::Utf16ToUtf8(name).size() > kMaxDriveNameBytes) {
      return Refused(kyplat::PathRule::kNameTooLong, letter);
    }
    parsed.names.emplace_back(name);
  }
  // The full form can be longer than the text given: a 258-unit "a..." without drive becomes
  // "C:\a..." of 261 units and is refused.
  if (FullForm(parsed).size() >= MAX_PATH) return Refused(kyplat::PathRule::kPathTooLong, letter);
  return parsed;
}

// Too small a buffer gets the size needed with the NUL, and nothing is written. For "C:\Windows"
// (10 units), size 10 returns 11; size 11 writes it and returns 10.
UINT CopyPath(std::u16string_view text, LPWSTR buffer, UINT size) {
  const UINT length = static_cast<UINT>(text.size());
  if (!buffer || size < length + 1) return length + 1;
  std::copy(text.begin(), text.end(), buffer);
  buffer[length] = u'\0';
  return length;
}

}  // namespace

namespace kyplat {

// XDG_DATA_HOME counts only when it begins with '/'; an empty HOME falls through to /tmp. Letter
// 'd' or 'D' ends in "/kyvideo/drives/d".
std::string DefaultDriveFolder(char16_t letter) {
  std::string base;
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/') {
    base = xdg;
  } else if (const char* home = std::getenv("HOME"); home && *home) {
    base = std::string(home) + "/.local/share";
  } else {
    base = "/tmp";
  }
  const char c = static_cast<char>(UpperLetter(letter) - u'A' + 'a');
  return base + "/kyvideo/drives/" + std::string(1, c);
}

// "C:=fixed:/srv/c; D:=fixed ;E:=CDROM" gives three drives. "C:=" is too short and is skipped.
// "E:=cdrom:" leaves an empty folder, which StoreLocked later fills with the default one.
std::vector<DriveEntry> ParseDriveTable(std::string_view text,
                                        std::vector<std::string>* malformed) {
  std::vector<DriveEntry> drives;
  auto skip = [malformed](const std::string& entry, const char* why) {
    if (malformed) malformed->push_back("\"" + entry + "\" (" + why + ")");
  };
  while (!text.empty()) {
    const size_t end = text.find(';');
    const std::string entry = TrimSpaces(text.substr(0, end));
    // Moves past this entry and its ';', or to the end when no ';' is left.
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (entry.empty()) continue;  // ";;" or a ';' at the end
    // "X:=kind" or "X:=kind:folder"; the folder may hold further colons.
    if (entry.size() < 4 || !IsLetter(static_cast<char16_t>(entry[0])) || entry[1] != ':' ||
        entry[2] != '=') {
      skip(entry, "not X:=kind or X:=kind:folder");
      continue;
    }
    const std::string rest = entry.substr(3);
    const size_t colon = rest.find(':');
    std::optional<UINT> kind = KindFromName(TrimSpaces(rest.substr(0, colon)));
    if (!kind) {
      skip(entry, "the kind is none of fixed, removable, cdrom, remote, ramdisk");
      continue;
    }
    DriveEntry d;
    d.letter = UpperLetter(static_cast<char16_t>(entry[0]));
    d.type = *kind;
    if (colon != std::string::npos) d.folder = TrimSpaces(rest.substr(colon + 1));
    // A relative folder would lie wherever the program happens to start.
    if (!d.folder.empty() && d.folder[0] != '/') {
      skip(entry, "the folder is not a full path: it must begin with /");
      continue;
    }
    drives.push_back(std::move(d));
  }
  return drives;
}

void SetDriveTable(std::vector<DriveEntry> drives) {
  DriveState& s = Drives();
  std::lock_guard<std::mutex> guard(s.lock);
  StoreLocked(s, std::move(drives));
}

// Nothing is read here: the next lookup reads KYVIDEO_DRIVES again and reports its malformed
// entries then.
void ResetDriveTable() {
  DriveState& s = Drives();
  std::lock_guard<std::mutex> guard(s.lock);
  s.loaded = false;
  s.drives.clear();
}

// The map is ordered by letter, so the copy comes out in letter order.
std::vector<DriveEntry> CurrentDriveTable() {
  DriveState& s = Drives();
  std::lock_guard<std::mutex> guard(s.lock);
  LoadLocked(s);
  std::vector<DriveEntry> out;
  for (const auto& [letter, d] : s.drives) out.push_back(d);
  return out;
}

std::optional<WindowsPathNames> ParseWindowsPathNames(std::u16string_view path) {
  return ParseWindowsPath(path);
}

std::optional<DriveEntry> FindDriveEntry(char16_t letter) { return FindDrive(letter); }

void NotePathRefusal(PathRule rule, char16_t drive) { t_lastRefusal.emplace(rule, drive); }

// Clears the record, so a second call without a new refusal returns empty. Rule kEmpty with drive
// 0 gives "path refused: an empty path".
std::string TakePathRefusal() {
  if (!t_lastRefusal) return {};
  const auto [rule, drive] = *t_lastRefusal;
  t_lastRefusal.reset();
  std::string text = "path";
  if (drive != 0) {
    text += " on drive ";
    text += static_cast<char>(drive);
    text += ':';
  }
  return text + " refused: " + RuleText(rule);
}

std::optional<std::u16string> FullWindowsPath(std::u16string_view path) {
  std::optional<WindowsPathNames> parsed = ParseWindowsPath(path);
  if (!parsed) return std::nullopt;
  return FullForm(*parsed);
}

// Changes separators only; the text is not checked against any path rule.
std::string OwnFilePath(std::u16string_view path) {
  std::string out = kyplat::Utf16ToUtf8(path);
  std::replace(out.begin(), out.end(), '\\', '/');
  return out;
}

}  // namespace kyplat

// Each drive adds 4 units ("C:\" and a NUL). With C: and D: the length is 8 and the size needed is
// 9; a buffer of 9 gets both plus the closing NUL, and the call returns 8.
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

// Accepts "X:", "X:\" or "X:/" with a letter in either case, since FindDrive upper-cases it.
UINT GetDriveTypeW(LPCWSTR rootPath) {
  if (!rootPath) return DRIVE_NO_ROOT_DIR;
  std::u16string_view root(rootPath);
  if (root.size() < 2 || root.size() > 3 || !IsLetter(root[0]) || root[1] != u':' ||
      (root.size() == 3 && root[2] != u'\\' && root[2] != u'/')) {
    return DRIVE_NO_ROOT_DIR;
  }
  std::optional<kyplat::DriveEntry> drive = FindDrive(root[0]);
  return drive ? drive->type : DRIVE_NO_ROOT_DIR;
}

UINT GetWindowsDirectoryW(LPWSTR buffer, UINT size) {
  return CopyPath(kWindowsDirectory, buffer, size);
}

UINT GetSystemDirectoryW(LPWSTR buffer, UINT size) {
  return CopyPath(kSystemDirectory, buffer, size);
}
