// Two small helpers of the video dialogs: folder creation along a file path
// (recordings, snapshots, downloads) and the pane menu's dialog font.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <json/value.h>

#include "platform/gdi/wingdi.h"

// Per-pane reply items of the grid requests: {"Code":code} and
// {"Channel":channel,"Code":code}.
Json::Value CodeOnly(int code);
Json::Value ChannelCode(const Json::Value& channel, int code);

// Creates every folder of a file path, ignoring failures (such as a folder
// that exists): each prefix ending in a separator, from the second separator
// on. The root (up to the first separator) and the file name are not created.
// Backslashes separate as on the target, forward slashes too; both make
// nested folders here.
void CreateDirectoryPath(const std::string& path);

// This machine's path of a Windows ANSI path (Windows-1252), through
// kyplat::MapWindowsPath; nothing when it is refused.
std::optional<std::string> NativePathOfAnsi(const std::string& ansiPath);
// Creates the folders of a Windows-style ANSI file path where its drive
// lives here.
void CreateFoldersOfAnsiPath(const std::string& ansiPath);
// The ANSI form of a text, or nothing when the code page cannot spell it
// exactly (a character it lacks would become '?' or a look-alike) or it
// holds a zero, which would end it early.
std::optional<std::string> ExactAnsi(std::u16string_view text);

// The 8-point "MS Shell Dlg 2" font at the screen's resolution. The caller
// deletes it.
HFONT CreateDialogFont();
