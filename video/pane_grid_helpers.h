// What the windows that own video panes share (the pane grids and the
// analytics editors): making a pane, and taking the owner's window full
// screen and back.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/win/cwnd.h"
#include "video/basic_video_dlg.h"

// A pane with its look and its hidden window, a child of `parent`; null when
// the window could not be made.
std::unique_ptr<CBasicVideoDlg> CreateVideoPane(HWND parent, uint8_t windowMode, HWND eventWindow,
                                                uint8_t channel, const PaneLook& look);

// The folder of the "Url" of the first answer whose "Code" is 0, its
// separator kept; "" when none succeeded (snapshot and recording replies).
std::string FolderOfFirstSuccess(const Json::Value& answers);

// The primary screen's size.
SIZE ScreenSize();

// Takes a child window off its owner onto the desktop, covering the screen;
// `saved` keeps the client rectangle it had.
void EnterFullScreen(CWnd& window, RECT* saved);
// Puts it back under `owner` at the saved place; `show` shows it again, in
// case it was hidden while it was full screen.
void LeaveFullScreen(CWnd& window, HWND owner, const RECT& saved, bool show);
