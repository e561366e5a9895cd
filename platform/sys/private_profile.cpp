/*
 * Implements the Win32 private-profile calls and the process's own-profile calls over ini files
 * kept as UTF-8. Load reads a file through RegularFile into a Profile of Lines, and each Line
 * keeps its raw text so that lines which are not sections or entries survive a rewrite. ReadFrom
 * answers reads from a loaded Profile. Edit applies one write to it, and Save/Write rebuild the
 * bytes and replace the file in the folder FolderOf opens. The free calls load afresh under the
 * one ProfileLock for each call; OwnProfile loads once at construction and writes back only from
 * Save.
 */
#include "platform/sys/private_profile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/sys/diag_log.h"
#include "platform/sys/new_file.h"
#include "platform/sys/path_walk.h"
#include "platform/sys/regular_file.h"
#include "platform/sys/utf16.h"
#include "platform/sys/write_failure.h"

namespace {

// Every Load and Save in this file runs under this one mutex, so WriteString's load, edit and save
// cannot interleave with another thread's. The pointer is never deleted, so the mutex outlives
// static destruction.
std::mutex& ProfileLock() {
  static std::mutex* lock = new std::mutex;  // usable during exit as well
  return *lock;
}

// The UTF-8 byte order mark; Load strips it and records it in Profile::bom so that Write puts it
// back.
constexpr std::string_view kBom = "\xEF\xBB\xBF";
// No settings file of ours comes near this; a larger one is not read (it
// reads as empty and is not written), so that it cannot stall a request.
constexpr size_t kMaxProfileBytes = size_t{1} << 20;

// Only space and tab count as blanks; Load removes a carriage return at a line's end before any
// trimming.
bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }

// Both ends are trimmed, for example u"  a b\t" gives u"a b"; an all-blank string gives an empty
// one.
std::u16string Trim(std::u16string_view s) {
  size_t b = 0;
  size_t e = s.size();
  while (b < e && IsBlank(s[b])) ++b;
  while (e > b && IsBlank(s[e - 1])) --e;
  return std::u16string(s.substr(b, e - b));
}

// Lowers ASCII A-Z and the Latin-1 capitals 0xC0 to 0xDE by adding 0x20, skipping the
// multiplication sign 0xD7. For example 'Q' (0x51) becomes 'q' (0x71); characters outside these
// ranges compare exactly.
char16_t Fold(char16_t c) {
  if (c >= u'A' && c <= u'Z') return static_cast<char16_t>(c + 0x20);
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<char16_t>(c + 0x20);
  return c;
}

bool SameKeyName(std::u16string_view a, std::u16string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(),
                    [](char16_t x, char16_t y) { return Fold(x) == Fold(y); });
}

// name and value are filled only for kSection and kEntry; raw is the only field Write puts back
// into the file.
struct Line {
  enum Kind { kOther, kSection, kEntry } kind = kOther;
  std::u16string name;
  std::u16string value;
  std::u16string raw;
};

// exists tells a file that was read from a missing one, and Write checks write access only when it
// is set. mode is the file's permissions, or 0644 for a file not yet made, and the replacement is
// written with it.
struct Profile {
  bool exists = false;
  bool bom = false;
  mode_t mode = 0644;
  std::vector<Line> lines;
};

// A trimmed line starting with '[' is a section even if it holds '='; its name runs to the first
// ']', or to the end when there is none, so "[Main" names "Main". Any other line is split at its
// first '=', so "a=b=c" has name "a" and value "b=c"; a line with neither stays kOther.
Line ParseLine(std::u16string raw) {
  Line line;
  const std::u16string trimmed = Trim(raw);
  if (!trimmed.empty() && trimmed[0] == u'[') {
    line.kind = Line::kSection;
    line.name = Trim(std::u16string_view(trimmed).substr(1, trimmed.find(u']') - 1));
  } else if (size_t eq = trimmed.find(u'='); eq != std::u16string::npos) {
    line.kind = Line::kEntry;
    line.name = Trim(std::u16string_view(trimmed).substr(0, eq));
    line.value = Trim(std::u16string_view(trimmed).substr(eq + 1));
  }
  line.raw = std::move(raw);
  return line;
}

// A profile file: one of the process's own, by this machine's path, or one
// named by a Windows path, found by the path rule.
struct ProfileFile {
  std::string native;
  std::u16string windows;

  // Exactly one of native and windows is set, and an empty windows string means a file of the
  // process's own.
  bool IsWindows() const { return !windows.empty(); }
  // Used only to name the file in log messages.
  std::string Text() const { return IsWindows() ? kyplat::Utf16ToUtf8(windows) : native; }
};

// A name without a folder lies in the Windows folder.
std::optional<ProfileFile> WindowsFile(LPCWSTR fileName) {
  // A null or empty name gives nothing: reads then answer as for an empty file and writes return
  // FALSE.
  if (!fileName || !*fileName) return std::nullopt;
  ProfileFile file;
  file.windows = fileName;
  // Any backslash, slash or colon counts as a folder, so "app.ini" becomes "C:\Windows\app.ini"
  // while "D:app.ini" is kept as given.
  if (file.windows.find_first_of(u"\\/:") == std::u16string::npos) {
    file.windows = u"C:\\Windows\\" + file.windows;
  }
  return file;
}

ProfileFile OwnFile(const std::string& nativeFile) {
  ProfileFile file;
  file.native = nativeFile;
  return file;
}

// Nothing when the file exists but cannot be read as a file, or is larger
// than a settings file can be.
std::optional<Profile> Load(const ProfileFile& path) {
  Profile profile;
  kyplat::RegularFile file = path.IsWindows() ? kyplat::RegularFile::OpenWindowsPath(path.windows)
                                              : kyplat::RegularFile::OpenOwnFile(path.native);
  // A missing file gives an empty Profile with exists false, which reads as empty and lets a write
  // create the file.
  if (file.status() == kyplat::RegularFile::Status::kMissing) return profile;
  std::string bytes;
  // One byte more than the limit is asked for, so a file of exactly 1 MiB is read while a larger
  // one shows itself by its length.
  if (!file.Read(kMaxProfileBytes + 1, &bytes)) return std::nullopt;
  if (bytes.size() > kMaxProfileBytes) {
    KY_LOG(kWarn, "settings", "%s is larger than %zu bytes: not read", path.Text().c_str(),
           kMaxProfileBytes);
    return std::nullopt;
  }
  profile.exists = true;
  // The permissions are kept so that the file written in its place gets the same mode.
  profile.mode = file.permissions();
  if (bytes.compare(0, kBom.size(), kBom) == 0) {
    profile.bom = true;
    bytes.erase(0, kBom.size());
  }
  const std::u16string text = kyplat::Utf8ToUtf16(bytes);
  // Splits at LF and drops a CR before it, so CRLF and LF files parse alike; "a\r\nb" gives lines
  // "a" and "b", and a final newline adds no empty line.
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find(u'\n', start);
    if (end == std::u16string::npos) end = text.size();
    std::u16string raw = text.substr(start, end - start);
    if (!raw.empty() && raw.back() == u'\r') raw.pop_back();
    profile.lines.push_back(ParseLine(std::move(raw)));
    start = end + 1;
  }
  return profile;
}

// The folder holding the file, open, and the file's name there; nothing
// when the path names none.
std::optional<std::pair<kyplat::UniqueFd, std::string>> FolderOf(const ProfileFile& path) {
  if (path.IsWindows()) {
    // The path is walked again at write time without making folders, so a folder that vanished
    // since the read makes the write fail; an empty leaf means the path names a root.
    kyplat::PathWalk walk = kyplat::WalkWindowsPath(path.windows, false);
    if (walk.status != kyplat::WalkStatus::kFound || walk.leaf.empty()) return std::nullopt;
    return std::make_pair(std::move(walk.folder), walk.leaf);
  }
  // "x.ini" gives folder "." and name "x.ini", "/etc/x.ini" gives "/etc/" and "x.ini"; a path
  // ending in '/' has an empty name and gives nothing.
  const size_t slash = path.native.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : path.native.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? path.native : path.native.substr(slash + 1);
  kyplat::UniqueFd fd(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!fd || name.empty()) return std::nullopt;
  return std::make_pair(std::move(fd), name);
}

// Writes the file whole in place of the old one: 0, or the system's reason
// (the old file then stays as it was, never cut); *fileRefused: the file
// itself may not be written (read-only), not its folder.
int Write(const ProfileFile& path, const Profile& profile, bool* fileRefused) {
  std::string bytes = profile.bom ? std::string(kBom) : std::string();
  // Every line, the last included, ends in CRLF, whatever line ends the file had when it was read.
  for (const Line& line : profile.lines) bytes += kyplat::Utf16ToUtf8(line.raw) + "\r\n";
  // Cleared so that a failure in FolderOf which sets no errno, such as a walk that does not reach
  // the folder, is reported as ENOENT.
  errno = 0;
  const auto place = FolderOf(path);
  if (!place) return errno != 0 ? errno : ENOENT;
  const int folder = place->first.get();
  const std::string& name = place->second;
  // Only a file that existed when read is checked for write access here; EACCES or EPERM blames
  // the file itself rather than its folder.
  if (profile.exists && ::faccessat(folder, name.c_str(), W_OK, 0) != 0) {
    *fileRefused = errno == EACCES || errno == EPERM;
    return errno;
  }
  return kyplat::ReplaceWhole(folder, name, bytes, profile.mode);
}

// Writes the file; one that cannot be written is said in the log, with its
// folder and the system's reason.
bool Save(const ProfileFile& path, const Profile& profile) {
  bool fileRefused = false;
  const int error = Write(path, profile, &fileRefused);
  if (error == 0) return true;
  // Blame on the file comes first; otherwise the path helpers explain the error, and strerror is
  // the fallback when they give nothing.
  std::string why = fileRefused        ? "no permission to write the file"
                    : path.IsWindows() ? kyplat::WhyNotWrittenWindows(path.windows, error)
                                       : kyplat::WhyNotWritten(path.native, error, false);
  if (why.empty()) why = std::strerror(error);
  KY_TELL(kWarn, "settings", "%s not written: %s", path.Text().c_str(), why.c_str());
  return false;
}

// Index of the first section with that name, or npos.
size_t FindSection(const Profile& p, std::u16string_view name) {
  // The first match wins, so the keys of a later section with the same name are never read or
  // written.
  for (size_t i = 0; i < p.lines.size(); ++i) {
    if (p.lines[i].kind == Line::kSection && SameKeyName(p.lines[i].name, name)) return i;
  }
  return std::u16string::npos;
}

// One past the section's last line.
size_t SectionEnd(const Profile& p, size_t section) {
  // A section on the last line ends at lines.size().
  size_t i = section + 1;
  while (i < p.lines.size() && p.lines[i].kind != Line::kSection) ++i;
  return i;
}

// Searches only the section's own lines, so a key of the same name in another section is never
// matched; the first duplicate wins.
size_t FindProfileKey(const Profile& p, size_t section, std::u16string_view key) {
  const size_t end = SectionEnd(p, section);
  for (size_t i = section + 1; i < end; ++i) {
    if (p.lines[i].kind == Line::kEntry && SameKeyName(p.lines[i].name, key)) return i;
  }
  return std::u16string::npos;
}

std::u16string Unquote(const std::u16string& value) {
  // Needs at least two characters with the same quote at both ends: "'x'" gives x, while "\"x'"
  // and a lone quote stay as they are.
  if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') &&
      value.back() == value.front()) {
    return value.substr(1, value.size() - 2);
  }
  return value;
}

// Copies at most size - 1 characters and always ends with a NUL; "abcdefg" into size 5 gives
// "abcd" and returns 4.
DWORD CopyValue(std::u16string_view text, LPWSTR buffer, DWORD size) {
  if (!buffer || size == 0) return 0;
  const DWORD n = static_cast<DWORD>(std::min<size_t>(text.size(), size - 1));
  std::copy_n(text.begin(), n, buffer);
  buffer[n] = u'\0';
  return n;
}

// Each name ends with a NUL and the list with one more. For {"ab","c"} the list is "ab\0c\0": with
// size 10 all 5 characters and the final NUL are written and 5 is returned, while with size 5
// "ab\0" and two NULs are written and 3 is returned.
DWORD CopyList(const std::vector<std::u16string>& names, LPWSTR buffer, DWORD size) {
  if (!buffer || size == 0) return 0;
  if (size == 1) {
    buffer[0] = u'\0';
    return 0;
  }
  std::u16string list;
  for (const std::u16string& name : names) {
    list += name;
    list += u'\0';
  }
  if (list.size() <= size - 1) {
    std::copy(list.begin(), list.end(), buffer);
    buffer[list.size()] = u'\0';
    return static_cast<DWORD>(list.size());
  }
  std::copy_n(list.begin(), size - 2, buffer);
  buffer[size - 2] = u'\0';
  buffer[size - 1] = u'\0';
  return size - 2;
}

// Edit refuses any text this finds a line break in, since the break would split it over two lines.
bool BreaksLine(std::u16string_view text) {
  return text.find_first_of(u"\r\n") != std::u16string_view::npos;
}

// The key's value (or the name lists) of a loaded file, as
// GetPrivateProfileStringW answers it.
DWORD ReadFrom(const Profile& profile, LPCWSTR section, LPCWSTR key, LPCWSTR def, LPWSTR buffer,
               DWORD size) {
  // Sections are listed in file order, duplicates included.
  if (!section) {
    std::vector<std::u16string> names;
    for (const Line& line : profile.lines) {
      if (line.kind == Line::kSection) names.push_back(line.name);
    }
    return CopyList(names, buffer, size);
  }
  // The name asked for is trimmed, as the stored names were when parsed.
  const size_t at = FindSection(profile, Trim(section));
  if (!key) {
    std::vector<std::u16string> names;
    if (at != std::u16string::npos) {
      for (size_t i = at + 1; i < SectionEnd(profile, at); ++i) {
        if (profile.lines[i].kind == Line::kEntry) names.push_back(profile.lines[i].name);
      }
    }
    return CopyList(names, buffer, size);
  }
  // A missing section leaves entry at npos, so the default is answered.
  const size_t entry = at == std::u16string::npos ? at : FindProfileKey(profile, at, Trim(key));
  if (entry != std::u16string::npos)
    return CopyValue(Unquote(profile.lines[entry].value), buffer, size);
  std::u16string fallback = def ? std::u16string(def) : std::u16string();
  while (!fallback.empty() && IsBlank(fallback.back())) fallback.pop_back();
  return CopyValue(fallback, buffer, size);
}

// A file that is missing or cannot be read reads as empty.
DWORD ReadString(LPCWSTR section, LPCWSTR key, LPCWSTR def, LPWSTR buffer, DWORD size,
                 const std::optional<ProfileFile>& path) {
  std::lock_guard<std::mutex> guard(ProfileLock());
  std::optional<Profile> profile;
  if (path) profile = Load(*path);
  // A file that is missing, cannot be read or is too large reads as empty, so the default or an
  // empty list is answered.
  return ReadFrom(profile ? *profile : Profile{}, section, key, def, buffer, size);
}

struct Number {
  // value wraps modulo 2^32 as digits accumulate.
  UINT value = 0;    // wrapped to 32 bits like the original
  // exact keeps the true value only until it first passes the limit, after which fits stays false.
  bool fits = true;  // the text's value fits a signed 32-bit field
};

// A decimal (or "0x" hexadecimal) number with an optional sign, up to its
// first other character.
Number ParseNumber(std::u16string_view s) {
  // "-12" gives 0u - 12, that is 4294967284, and still fits. "-2147483648" fits because a negative
  // number may reach 0x80000000, while "2147483648" does not. "0x1F" gives 31, and "12ab" stops at
  // 'a' and gives 12.
  bool negative = false;
  if (!s.empty() && (s[0] == u'+' || s[0] == u'-')) {
    negative = s[0] == u'-';
    s.remove_prefix(1);
  }
  unsigned base = 10;
  // "0x" with nothing after it is not taken as hexadecimal, so it parses as 0 and stops at 'x'.
  if (s.size() > 2 && s[0] == u'0' && (s[1] == u'x' || s[1] == u'X')) {
    base = 16;
    s.remove_prefix(2);
  }
  Number number;
  std::uint64_t exact = 0;
  const std::uint64_t limit = negative ? 0x80000000u : 0x7FFFFFFFu;
  for (char16_t c : s) {
    unsigned digit;
    if (c >= u'0' && c <= u'9') {
      digit = c - u'0';
    } else if (base == 16 && Fold(c) >= u'a' && Fold(c) <= u'f') {
      digit = Fold(c) - u'a' + 10;
    } else {
      break;
    }
    if (digit >= base) break;
    number.value = number.value * base + digit;
    if (number.fits) {
      exact = exact * base + digit;
      number.fits = exact <= limit;
    }
  }
  if (negative) number.value = 0u - number.value;
  return number;
}

std::optional<Number> ReadNumberFrom(const Profile& profile, LPCWSTR section, LPCWSTR key) {
  char16_t text[64] = {};
  // Through a 64-character buffer, so at most 63 characters are parsed. The empty default makes a
  // missing key and an empty value alike give nothing, and the caller's def is used.
  if (ReadFrom(profile, section, key, u"", text, 64) == 0) return std::nullopt;
  return ParseNumber(text);
}

std::optional<Number> ReadNumber(LPCWSTR section, LPCWSTR key,
                                 const std::optional<ProfileFile>& path) {
  char16_t text[64] = {};
  if (ReadString(section, key, u"", text, 64, path) == 0) return std::nullopt;
  return ParseNumber(text);
}

// kUnchanged means the deletion asked for found nothing, so no write is needed.
enum class EditResult { kRefused, kUnchanged, kChanged };

// One write applied to a loaded file (section not null).
EditResult Edit(Profile& profile, LPCWSTR section, LPCWSTR key, LPCWSTR value) {
  // Names and the value are trimmed before the check; a value may hold '=' and ']', since only the
  // first '=' splits a line.
  const std::u16string sectionName = Trim(section);
  const std::u16string keyName = key ? Trim(key) : std::u16string();
  const std::u16string text = value ? Trim(value) : std::u16string();
  if (BreaksLine(sectionName) || sectionName.find(u']') != std::u16string::npos ||
      BreaksLine(keyName) || keyName.find(u'=') != std::u16string::npos || BreaksLine(text)) {
    return EditResult::kRefused;
  }
  std::vector<Line>& lines = profile.lines;
  const size_t at = FindSection(profile, sectionName);
  if (!key) {
    if (at == std::u16string::npos) return EditResult::kUnchanged;
    // Removes the first section with that name: its header and every line up to the next section,
    // comments and blank lines included.
    lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(at),
                lines.begin() + static_cast<std::ptrdiff_t>(SectionEnd(profile, at)));
  } else if (!value) {
    const size_t entry = at == std::u16string::npos ? at : FindProfileKey(profile, at, keyName);
    if (entry == std::u16string::npos) return EditResult::kUnchanged;
    lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(entry));
  } else if (at == std::u16string::npos) {
    // A new section goes at the end of the file, with the entry directly after it.
    lines.push_back(ParseLine(u"[" + sectionName + u"]"));
    lines.push_back(ParseLine(keyName + u"=" + text));
  } else if (size_t entry = FindProfileKey(profile, at, keyName); entry != std::u16string::npos) {
    // The line is rebuilt, so spacing the file had around '=' is lost: "  Key = old" becomes
    // "Key=new".
    lines[entry] = ParseLine(lines[entry].name + u"=" + text);  // keeps the file's spelling
  } else {
    // After the section's last entry, ahead of blank lines that separate it.
    size_t insert = SectionEnd(profile, at);
    // With lines [S], a=1, "", "", [T] and S at 0, SectionEnd is 4; the loop steps back over the
    // two blank lines to 2, so the entry lands right after a=1. It never goes past the header.
    while (insert > at + 1 && lines[insert - 1].kind == Line::kOther &&
           Trim(lines[insert - 1].raw).empty()) {
      --insert;
    }
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(insert),
                 ParseLine(keyName + u"=" + text));
  }
  return EditResult::kChanged;
}

BOOL WriteString(LPCWSTR section, LPCWSTR key, LPCWSTR value,
                 const std::optional<ProfileFile>& path) {
  // All three null asks to flush the profile cache: there is none.
  if (!section) return !key && !value ? TRUE : FALSE;
  // Held from load through save, so another call's write cannot fall between this call's read and
  // its replacement.
  std::lock_guard<std::mutex> guard(ProfileLock());
  if (!path) return FALSE;
  std::optional<Profile> profile = Load(*path);
  // A file that cannot be read or is over the size limit is never written, so its content stays as
  // it is.
  if (!profile) return FALSE;
  switch (Edit(*profile, section, key, value)) {
    case EditResult::kRefused:
      return FALSE;
    case EditResult::kUnchanged:
      // No write happens, so deleting from a missing file does not create it.
      return TRUE;
    case EditResult::kChanged:
      break;
  }
  return Save(*path, *profile) ? TRUE : FALSE;
}

}  // namespace

DWORD GetPrivateProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR def, LPWSTR buffer, DWORD size,
                               LPCWSTR fileName) {
  return ReadString(section, key, def, buffer, size, WindowsFile(fileName));
}

UINT GetPrivateProfileIntW(LPCWSTR section, LPCWSTR key, int def, LPCWSTR fileName) {
  const std::optional<Number> number = ReadNumber(section, key, WindowsFile(fileName));
  // The wrapped value is returned even when it does not fit 32 signed bits; a negative def comes
  // back converted, -1 as 0xFFFFFFFF.
  return number ? number->value : static_cast<UINT>(def);
}

BOOL WritePrivateProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR value, LPCWSTR fileName) {
  return WriteString(section, key, value, WindowsFile(fileName));
}

namespace kyplat {

DWORD GetOwnProfileString(LPCWSTR section, LPCWSTR key, LPCWSTR def, LPWSTR buffer, DWORD size,
                          const std::string& nativeFile) {
  return ReadString(section, key, def, buffer, size, OwnFile(nativeFile));
}

int32_t GetOwnProfileInt(LPCWSTR section, LPCWSTR key, int32_t def, const std::string& nativeFile) {
  const std::optional<Number> number = ReadNumber(section, key, OwnFile(nativeFile));
  // Unlike GetPrivateProfileIntW, a number that does not fit a signed 32-bit field gives def.
  return number && number->fits ? static_cast<int32_t>(number->value) : def;
}

BOOL WriteOwnProfileString(LPCWSTR section, LPCWSTR key, LPCWSTR value,
                           const std::string& nativeFile) {
  return WriteString(section, key, value, OwnFile(nativeFile));
}

struct OwnProfile::Copy {
  // changed is set by SetString and cleared by a successful Save.
  std::optional<Profile> profile;  // nothing when the file cannot be read
  bool changed = false;
};

OwnProfile::OwnProfile(std::string nativeFile)
    : m_file(std::move(nativeFile)), m_copy(std::make_unique<Copy>()) {
  // The lock covers only this reading; later reads come from the copy and do not see changes made
  // to the file after this point.
  std::lock_guard<std::mutex> guard(ProfileLock());
  m_copy->profile = Load(OwnFile(m_file));
}

OwnProfile::~OwnProfile() = default;

DWORD OwnProfile::GetString(LPCWSTR section, LPCWSTR key, LPCWSTR def, LPWSTR buffer,
                            DWORD size) const {
  return ReadFrom(m_copy->profile ? *m_copy->profile : Profile{}, section, key, def, buffer, size);
}

int32_t OwnProfile::GetInt(LPCWSTR section, LPCWSTR key, int32_t def) const {
  const std::optional<Number> number =
      ReadNumberFrom(m_copy->profile ? *m_copy->profile : Profile{}, section, key);
  return number && number->fits ? static_cast<int32_t>(number->value) : def;
}

BOOL OwnProfile::SetString(LPCWSTR section, LPCWSTR key, LPCWSTR value) {
  if (!section) return !key && !value ? TRUE : FALSE;
  // A copy that could not be read refuses every set, so Save will never write over a file it could
  // not read.
  if (!m_copy->profile) return FALSE;
  switch (Edit(*m_copy->profile, section, key, value)) {
    case EditResult::kRefused:
      return FALSE;
    case EditResult::kUnchanged:
      return TRUE;
    case EditResult::kChanged:
      m_copy->changed = true;
      return TRUE;
  }
  return FALSE;
}

bool OwnProfile::Save() {
  if (!m_copy->profile) return false;
  // With nothing changed, the file is not touched at all.
  if (!m_copy->changed) return true;
  std::lock_guard<std::mutex> guard(ProfileLock());
  if (!::Save(OwnFile(m_file), *m_copy->profile)) return false;
  // The file now exists, so a later Save checks it for write access like any file that was read.
  m_copy->profile->exists = true;
  m_copy->changed = false;
  return true;
}

}  // namespace kyplat
