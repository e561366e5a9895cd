// Private-profile (ini) files in the Win32 shape: UTF-16 names and values
// kept in a UTF-8 file. As on Windows, section and key names compare without
// regard to case (ASCII and Latin-1 letters), names and values are trimmed of
// blanks, a value in matching quotes loses them on reading, the first of
// duplicate sections or keys counts, and a missing file reads as empty. A
// file name is a Windows path, found by the path rule (path_walk.h) when the
// file is read and again when it is written; one without a folder lies in
// the Windows folder. The process's own files have calls of their own
// below. Only a regular file is read. Calls of the
// whole process are serialised. A file larger than 1 MiB is not read: it
// reads as empty (one line in the diagnostic log) and is not written. A write
// puts a whole new file in place of the old one, never cutting it; one that
// cannot be written is said in the diagnostic log with the folder and the
// system's reason.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/sys/win_types.h"

// section null: every section name; key null: every key of the section; each
// name ends with a NUL and the list with one more (a list that does not fit
// is cut, returning size - 2). Otherwise the key's value, or def (trailing
// blanks removed; null counts as empty) when the key or the file is missing;
// a value that does not fit is cut, returning size - 1. Returns the number of
// characters written without the final NUL.
DWORD GetPrivateProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR def, LPWSTR buffer, DWORD size,
                               LPCWSTR fileName);
// The value read as a decimal (or "0x" hexadecimal) number with an optional
// sign, up to its first other character; def when the key is missing or empty.
UINT GetPrivateProfileIntW(LPCWSTR section, LPCWSTR key, int def, LPCWSTR fileName);
// Sets the key (creating the file and the section as needed); value null
// deletes the key, key null the whole section. FALSE when the file cannot be
// read or written (its folder missing, the file read-only or not a file), or
// for a name or value that would break the file's lines (a line break, a
// section name holding "]" or a key holding "="). The file is replaced as a
// whole, so a failed write leaves the old content.
BOOL WritePrivateProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR value, LPCWSTR fileName);

namespace kyplat {

// The same for a file of the process's own, named by this machine's path
// (kyplat::OwnFilePath): never for a file a page, a settings file or a device
// names.
DWORD GetOwnProfileString(LPCWSTR section, LPCWSTR key, LPCWSTR def, LPWSTR buffer, DWORD size,
                          const std::string& nativeFile);
BOOL WriteOwnProfileString(LPCWSTR section, LPCWSTR key, LPCWSTR value,
                           const std::string& nativeFile);
// The value read as GetPrivateProfileIntW reads it; def when the key is
// missing or empty, or when its number does not fit a signed 32-bit field.
int32_t GetOwnProfileInt(LPCWSTR section, LPCWSTR key, int32_t def, const std::string& nativeFile);

// A file of the process's own read once, for a request that reads and sets
// many keys: every key comes from that one reading, and the changes are
// written back together by Save. Reads, sets and their answers follow the
// calls above.
class OwnProfile {
 public:
  explicit OwnProfile(std::string nativeFile);  // reads the file
  ~OwnProfile();
  OwnProfile(const OwnProfile&) = delete;
  OwnProfile& operator=(const OwnProfile&) = delete;

  DWORD GetString(LPCWSTR section, LPCWSTR key, LPCWSTR def, LPWSTR buffer, DWORD size) const;
  int32_t GetInt(LPCWSTR section, LPCWSTR key, int32_t def) const;
  // Changes the copy read; FALSE where WriteOwnProfileString would answer
  // FALSE without writing (a name or value that breaks the lines, a file
  // that cannot be read).
  BOOL SetString(LPCWSTR section, LPCWSTR key, LPCWSTR value);
  // Writes the copy when it changed; false when the file cannot be written.
  bool Save();

 private:
  struct Copy;
  std::string m_file;
  std::unique_ptr<Copy> m_copy;
};

}  // namespace kyplat
