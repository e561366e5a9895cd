// A registry kept in a JSON file, with the Win32 registry's vocabulary.
//
// The file is a tree of keys under the roots HKEY_CLASSES_ROOT,
// HKEY_CURRENT_USER and HKEY_LOCAL_MACHINE; each key holds named REG_SZ and
// REG_DWORD values (the name "" is the key's default value). Key and value
// names compare without regard to case. Every call reloads the file, and every
// change saves it again (temp file + rename) while holding an exclusive lock
// on "<file>.lock" (reads take it shared), so several processes can share it. A handle names a key
// path, not a snapshot.
//
// The file: the KYVIDEO_REGISTRY environment variable when set, else
// $XDG_CONFIG_HOME/kyvideo/registry.json, else ~/.config/kyvideo/registry.json.
// A file that cannot be read as a registry (truncated, not JSON, not a tree
// of keys, a folder in its place) is moved aside to "<file>.damaged" (or
// "<file>.damaged.N"), with one line on stderr, and a fresh, empty registry
// is written in its place at the first call that reads or writes. A file
// that cannot be read at all reads as empty, and writes fail.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/com/com.h"

struct HKEY__;
using HKEY = HKEY__*;
using PHKEY = HKEY*;
using REGSAM = DWORD;
using LSTATUS = LONG;

inline HKEY const HKEY_CLASSES_ROOT = reinterpret_cast<HKEY>(std::uintptr_t{0x80000000u});
inline HKEY const HKEY_CURRENT_USER = reinterpret_cast<HKEY>(std::uintptr_t{0x80000001u});
inline HKEY const HKEY_LOCAL_MACHINE = reinterpret_cast<HKEY>(std::uintptr_t{0x80000002u});

constexpr LONG ERROR_SUCCESS = 0;
constexpr LONG ERROR_FILE_NOT_FOUND = 2;
constexpr LONG ERROR_ACCESS_DENIED = 5;
constexpr LONG ERROR_INVALID_HANDLE = 6;
constexpr LONG ERROR_INVALID_PARAMETER = 87;
constexpr LONG ERROR_MORE_DATA = 234;
constexpr LONG ERROR_BADDB = 1009;
constexpr LONG ERROR_CANTREAD = 1012;
constexpr LONG ERROR_CANTWRITE = 1013;
constexpr LONG ERROR_KEY_DELETED = 1018;
constexpr LONG ERROR_UNSUPPORTED_TYPE = 1630;

constexpr DWORD REG_NONE = 0;
constexpr DWORD REG_SZ = 1;
constexpr DWORD REG_DWORD = 4;

constexpr DWORD REG_OPTION_NON_VOLATILE = 0;
constexpr DWORD REG_CREATED_NEW_KEY = 1;
constexpr DWORD REG_OPENED_EXISTING_KEY = 2;

// Access rights are accepted and ignored: the file has no access control.
constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
constexpr REGSAM KEY_SET_VALUE = 0x0002;
constexpr REGSAM KEY_READ = 0x20019;
constexpr REGSAM KEY_WRITE = 0x20006;
constexpr REGSAM KEY_ALL_ACCESS = 0xF003F;

constexpr DWORD RRF_RT_REG_SZ = 0x00000002;
constexpr DWORD RRF_RT_REG_DWORD = 0x00000010;
constexpr DWORD RRF_RT_ANY = 0x0000FFFF;

// Sub-key paths use backslashes ("CLSID\\{...}\\InprocServer32"); a null or
// empty path names the key itself. Only REG_SZ (UTF-16 with its NUL, sizes in
// bytes) and REG_DWORD values are stored.
LSTATUS RegCreateKeyExW(HKEY key, LPCWSTR subKey, DWORD reserved, LPWSTR keyClass, DWORD options,
                        REGSAM access, void* security, PHKEY result, DWORD* disposition);
LSTATUS RegOpenKeyExW(HKEY key, LPCWSTR subKey, DWORD options, REGSAM access, PHKEY result);
LSTATUS RegCloseKey(HKEY key);
LSTATUS RegSetValueExW(HKEY key, LPCWSTR valueName, DWORD reserved, DWORD type, const BYTE* data,
                       DWORD dataSize);
// data null: only the type and size are answered. A buffer too small gives
// ERROR_MORE_DATA with the size needed.
LSTATUS RegQueryValueExW(HKEY key, LPCWSTR valueName, DWORD* reserved, DWORD* type, BYTE* data,
                         DWORD* dataSize);
// Creates the sub-key when missing, then sets the value: one update of the file.
LSTATUS RegSetKeyValueW(HKEY key, LPCWSTR subKey, LPCWSTR valueName, DWORD type, const void* data,
                        DWORD dataSize);
// Reads a value of a sub-key; flags restrict the type (RRF_RT_*).
LSTATUS RegGetValueW(HKEY key, LPCWSTR subKey, LPCWSTR valueName, DWORD flags, DWORD* type,
                     void* data, DWORD* dataSize);
LSTATUS RegDeleteValueW(HKEY key, LPCWSTR valueName);
// Deletes a key that has no sub-keys (ERROR_ACCESS_DENIED otherwise).
LSTATUS RegDeleteKeyW(HKEY key, LPCWSTR subKey);
// Deletes the sub-key and everything below it; with a null sub-key, empties the key.
LSTATUS RegDeleteTreeW(HKEY key, LPCWSTR subKey);

namespace kycom {

// The registry file in use. A path set here wins over the environment (tests);
// an empty path returns to the environment.
void SetRegistryFile(const std::string& path);
std::string RegistryFile();

// Short forms used by the class registration and activation code.
LSTATUS RegSetString(HKEY key, std::u16string_view subKey, std::u16string_view valueName,
                     std::u16string_view value);
LSTATUS RegSetDword(HKEY key, std::u16string_view subKey, std::u16string_view valueName,
                    DWORD value);
LSTATUS RegGetString(HKEY key, std::u16string_view subKey, std::u16string_view valueName,
                     std::u16string* value);
LSTATUS RegGetDword(HKEY key, std::u16string_view subKey, std::u16string_view valueName,
                    DWORD* value);
LSTATUS RegEnsureKey(HKEY key,
                     std::u16string_view subKey);  // creates it (and its parents) when missing
bool RegKeyExists(HKEY key, std::u16string_view subKey);
// The names of the key's direct sub-keys, as RegEnumKeyExW lists them.
LSTATUS RegSubKeyNames(HKEY key, std::u16string_view subKey, std::vector<std::u16string>* names);

}  // namespace kycom
