// A module's version resource in the Win32 shape. A module has one when its
// load code declared it (kyplat::SetVersionResource) under the module's full
// file name; the lookups then read it as they would read the file's resource.
#pragma once

#include <string>

#include "platform/sys/win_types.h"

struct VS_FIXEDFILEINFO {
  DWORD dwSignature = 0xFEEF04BDu;
  DWORD dwStrucVersion = 0x00010000u;
  DWORD dwFileVersionMS = 0;  // major << 16 | minor
  DWORD dwFileVersionLS = 0;  // build << 16 | revision
  DWORD dwProductVersionMS = 0;
  DWORD dwProductVersionLS = 0;
  DWORD dwFileFlagsMask = 0x3Fu;
  DWORD dwFileFlags = 0;
  DWORD dwFileOS = 0x00040004u;  // VOS_NT_WINDOWS32
  DWORD dwFileType = 2;          // VFT_DLL
  DWORD dwFileSubtype = 0;
  DWORD dwFileDateMS = 0;
  DWORD dwFileDateLS = 0;
};

// Size of the version block of the file, or 0 when it has no version
// resource. *handle is set to 0.
DWORD GetFileVersionInfoSizeW(LPCWSTR fileName, DWORD* handle);
// Copies the block into data; FALSE without a resource or when length is
// smaller than the size above.
BOOL GetFileVersionInfoW(LPCWSTR fileName, DWORD handle, DWORD length, LPVOID data);
// subBlock "\\" gives the block's VS_FIXEDFILEINFO; other sub-blocks (the
// string tables) are not kept and answer FALSE.
BOOL VerQueryValueW(const void* block, LPCWSTR subBlock, LPVOID* buffer, UINT* length);

namespace kyplat {

// Declares (or replaces) the version resource of the module file.
void SetVersionResource(const std::u16string& moduleFileName, const VS_FIXEDFILEINFO& info);
void RemoveVersionResource(const std::u16string& moduleFileName);

}  // namespace kyplat
