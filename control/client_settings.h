// Client set-up and local settings (MainTypes 1 and 18): the client edition
// and the folders and file options of local recordings, snapshots and
// downloads, kept in "KyUserCfg.ini" beside the module. Page thread only;
// the file itself is read and written on the settings writer
// (platform/sys/settings_writer.h).
#pragma once

#include <json/value.h>

#include "base/request.h"

#include <cstdint>
#include <string>
#include <vector>

// MainType 1: Code 0 prepared, 1 no client given (or "ClientIndex" without a
// row), 4 the settings could not be prepared.
std::u16string InitClient(const Request& request);
// From the settings file, or from the "Path" object into a new file.
bool LoadLocalSettings(const Json::Value& path);
// The non-removable drives ("D:") the local folders may use, in drive order;
// the Windows drive only for the client "QOR". False when none.
bool EnumFixedDrives(std::vector<std::u16string>& drives);
// MainType 18: 19 get, 20 choose a folder, 21 set.
std::u16string LocalSettingsRequest(const Request& request);
