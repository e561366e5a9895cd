// Requests that only the local machine answers (MainTypes 25, 28, 31, 54).
#pragma once

#include <json/value.h>

#include "base/request.h"

#include <cstdint>
#include <string>

// 26: the picture "PicPath" full screen in the system viewer; 27: the folder
// "DirPath" in the shell. An empty text; Code 1 without the member.
std::u16string OpenPictureOrFolder(const Request& request);
// {"Code":0,"version":"1.0.0.1"}, or Code 3 without a version resource.
std::u16string GetPluginVersion();
// "0" Sunday to "6" Saturday, from the user's locale.
std::u16string GetFirstDayOfWeek();
// 55 a folder, 56 a file: {"Code":0,"Data":path}; {"Code":0} when cancelled.
std::u16string ChooseParamFileRequest(const Request& request);

// The system dialogs: 0 with the chosen path, or -1 with the path "-1".
int ChooseParamFolder(std::u16string& path);
int ChooseParamFile(std::u16string& path);
