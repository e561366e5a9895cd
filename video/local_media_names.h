// Names of the local media files of a pane: the channel label, the file
// extensions by setting and device, and the full paths.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/daded/DaDed.h"

// "CH%02d" of n, or on a class 6 device with fewer analog channels than n
// "IP CH%02d" / "W-CH%02d" (wireless) of n minus the analog channels.
std::string MediaFileLabel(int n, int deviceClass, int analogChannels, bool wireless);

// Extension of a local recording (with its dot), empty for none.
std::string RecordFileExtension(int recFileType, int deviceClass,
                                const DaDedDeviceInfoRecord& info);

// Extension of a downloaded recording (with its dot), empty for none: as a
// local recording's, but a native file of a class 6 device is always ".264".
std::string DownloadFileExtension(int recFileType, int deviceClass,
                                  const DaDedDeviceInfoRecord& info);

// Extension of a snapshot (without dot): "bmp", "png" or "jpg".
std::string CaptureFileExtension(int capFileType);

struct MediaTime {
  int year, month, day, hour, minute, second;
};
MediaTime LocalMediaTime();

// A media folder as the files' names carry it: with its drive, so that a
// reply's "Url" always says where the file lies ("C:" for a client that set
// no folder, "C:\Cap" for "\Cap", "D:\Rec" for "d:\Rec\"). A folder the
// path rule refuses stays as given: nothing is written there.
std::string FolderWithDrive(const std::u16string& folder);

// "{base}\{address}\YYYYMMDD\{label}HHMMSS" with base "{folder}\{sub}".
std::string MediaFilePath(const std::string& folder, const char* subFolder,
                          const std::string& address, const MediaTime& time,
                          const std::string& label);

// "{folder}\{address}\CH{channelNumber:02}_YYYYMMDDHHMMSS", no extension.
std::string DownloadFilePath(const std::string& folder, const std::string& address,
                             int channelNumber, const MediaTime& time);

// The device address as one folder name: separators and the characters a
// Windows file name cannot hold become '_', and "." or ".." become "_", so
// an address from the page never leaves the media folder.
std::string MediaFolderName(const std::string& address);

// What became of a file that was to be written under a name.
enum class NameAttempt { kWritten, kTaken, kFailed };

// Writes a file under base + extension or, while the name is taken, under
// base + "_1" + extension, "_2" and so on up to "_99": nothing already there
// is replaced. write answers kTaken to move on to the next name. Returns the
// name written; empty when the file could not be written or no name was free.
std::string WriteUnderFreeName(const std::string& base, const std::string& extension,
                               const std::function<NameAttempt(const std::string&)>& write);
