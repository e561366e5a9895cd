// The system's modal file and folder choices, in the Win32 shape the control
// uses. There is no person to ask here: each dialog takes the next answer
// that the page host or a test queued (kyplat::QueueDialogAnswer), and
// without one it is cancelled, as a person closing it would.
#pragma once

#include <optional>
#include <string>

#include "platform/win/win32.h"

struct ITEMIDLIST__;
using PIDLIST_ABSOLUTE = ITEMIDLIST__*;

constexpr UINT BIF_RETURNONLYFSDIRS = 0x0001;

struct BROWSEINFOW {
  HWND hwndOwner = nullptr;
  PIDLIST_ABSOLUTE pidlRoot = nullptr;
  LPWSTR pszDisplayName = nullptr;  // at least MAX_PATH characters, may be null
  LPCWSTR lpszTitle = nullptr;
  UINT ulFlags = 0;
};

// The chosen folder, or null when cancelled. Free with CoTaskMemFree.
PIDLIST_ABSOLUTE SHBrowseForFolderW(const BROWSEINFOW* info);
// Writes the folder's path (at most MAX_PATH characters with the NUL);
// FALSE when it is not a file-system folder (a path kyplat::FullWindowsPath
// refuses is none) or does not fit.
BOOL SHGetPathFromIDListW(PIDLIST_ABSOLUTE item, LPWSTR path);
void CoTaskMemFree(void* memory);

constexpr DWORD OFN_PATHMUSTEXIST = 0x00000800;
constexpr DWORD OFN_FILEMUSTEXIST = 0x00001000;
constexpr DWORD OFN_EXPLORER = 0x00080000;

struct OPENFILENAMEW {
  DWORD lStructSize = sizeof(OPENFILENAMEW);
  HWND hwndOwner = nullptr;
  LPCWSTR lpstrFilter = nullptr;  // pairs of NUL-terminated texts, ending with an empty one
  LPWSTR lpstrFile = nullptr;     // in: initial name; out: the chosen full path
  DWORD nMaxFile = 0;
  LPCWSTR lpstrTitle = nullptr;
  DWORD Flags = 0;
  LPCWSTR lpstrDefExt = nullptr;
};

// TRUE with the chosen path in lpstrFile; FALSE when cancelled, or when the
// answer does not fit nMaxFile, is refused by kyplat::FullWindowsPath or
// (with OFN_FILEMUSTEXIST) names no file.
BOOL GetOpenFileNameW(OPENFILENAMEW* info);

namespace kyplat {

// Queues the answer of the next dialog of this process: a path, or nullopt
// for "cancelled".
void QueueDialogAnswer(std::optional<std::u16string> path);
void ClearDialogAnswers();
// What the last dialog was asked (its title and, for file dialogs, its filter
// with the NUL separators turned into "|").
struct DialogRequest {
  bool folder = false;
  std::u16string title;
  std::u16string filter;
  DWORD flags = 0;
};
std::optional<DialogRequest> LastDialogRequest();

}  // namespace kyplat
