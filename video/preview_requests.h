// Live-preview requests of the page (MainTypes 5, 44, 123 and 610), to the
// control's grid (null once the control is released).
#pragma once

#include <string>

#include "base/request.h"

class CPreViewDlg;

std::u16string PreviewRequest(CPreViewDlg* grid, const Request& request);
// These two answer nothing.
std::u16string PreviewBitrateOsdRequest(CPreViewDlg* grid, const Request& request);
std::u16string PreviewResolutionOsdRequest(CPreViewDlg* grid, const Request& request);
// The SubType is the kind of on-screen text.
std::u16string PreviewChannelOsdRequest(CPreViewDlg* grid, const Request& request);
