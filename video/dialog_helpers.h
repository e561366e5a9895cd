// Two small helpers of the video dialogs: folder creation along a file path
// (recordings, snapshots, downloads) and the pane menu's dialog font.
#pragma once

#include <optional>
#include <string>

#include "platform/gdi/wingdi.h"

// Creates every folder of a file path, ignoring failures (such as a folder
// that exists): each prefix ending in a separator, from the second separator
// on. The root (up to the first separator) and the file name are not created.
// Backslashes separate as on the target, forward slashes too; both make
// nested folders here.
void CreateDirectoryPath(const std::string& path);

// This machine's path of a Windows-style ANSI path (its bytes read as the
// code page's Latin-1 range), through the window layer's drive table.
std::optional<std::string> NativePathOfAnsi(const std::string& ansiPath);
// Creates the folders of a Windows-style ANSI file path where its drive
// lives here.
void CreateFoldersOfAnsiPath(const std::string& ansiPath);

// The 8-point "MS Shell Dlg 2" font at the screen's resolution. The caller
// deletes it.
HFONT CreateDialogFont();
