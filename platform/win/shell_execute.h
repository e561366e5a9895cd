// The shell's "open this" in the Win32 shape. Nothing is started on this
// machine (there is no picture viewer or file browser to hand it to): each
// call is recorded, so the host and tests can see what would have opened.
#pragma once

#include <string>
#include <vector>

#include "platform/win/win32.h"

constexpr std::intptr_t SE_ERR_NOASSOC = 31;

// Records the call and answers SE_ERR_NOASSOC (a value of 32 or below means
// failure, as on Windows): no program is associated with anything here.
HINSTANCE ShellExecuteW(HWND hwnd, LPCWSTR verb, LPCWSTR file, LPCWSTR parameters,
                        LPCWSTR directory, int showCommand);

namespace kyplat {

struct ShellExecuteCall {
  std::u16string verb;  // a null argument is recorded as an empty text
  std::u16string file;
  std::u16string parameters;
  std::u16string directory;
  int showCommand = 0;
};

std::vector<ShellExecuteCall> ShellExecuteCalls();  // oldest first
void ClearShellExecuteCalls();

}  // namespace kyplat
