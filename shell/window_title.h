// The window title from "cfg/execfg.ini" below the program folder, section
// "MAIN", key "WindowText"; "Client" when the file is missing, unusable or
// holds no title.
#pragma once

#include <string>

inline constexpr char16_t kTitleFile[] = u"cfg/execfg.ini";
inline constexpr char16_t kDefaultTitle[] = u"Client";

// programFolder ends with its separator. A missing or read-only file (or
// anything else that cannot be both read and written as a file) gives
// "Client", which is then written into the file; that write fails silently
// where the file cannot be written.
std::u16string ReadWindowTitle(const std::u16string& programFolder);
