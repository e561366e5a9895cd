/*
 * Builds the local media names of a pane: a channel label, extensions chosen by file-type setting
 * and device class, timestamped Windows paths, a device address made into one folder name, and a
 * write loop that takes the first free name. Each path is measured with a first snprintf call,
 * then written into a buffer of exactly that length plus its terminator.
 */
#include "video/local_media_names.h"

#include <cstdio>
#include <ctime>
#include <optional>
#include <vector>

#include "base/json_text.h"
#include "platform/sys/drives.h"

std::string MediaFileLabel(int n, int deviceClass, int analogChannels, bool wireless) {
  char buffer[32];
  // With 4 analog channels on a class 6 device, n = 6 gives "IP CH02" (or "W-CH02"), while n = 3
  // stays "CH03".
  if (deviceClass == 6 && analogChannels < n)
    std::snprintf(buffer, sizeof buffer, "%sCH%02d", wireless ? "W-" : "IP ", n - analogChannels);
  else
    std::snprintf(buffer, sizeof buffer, "CH%02d", n);
  return buffer;
}

std::string RecordFileExtension(int recFileType, int deviceClass,
                                const DaDedDeviceInfoRecord& info) {
  switch (recFileType) {
    case 1:
      // On a class 6 device the 0x40000000 bit of controlBit picks ".rf" over ".264".
      if (deviceClass == 6) return (info.controlBit & 0x40000000u) ? ".rf" : ".264";
      // On a class 3 device only this exact pair of highType and lowType gets ".264"; any other
      // pair gets ".rf".
      if (deviceClass == 3)
        return info.highType == 0x4B790305u && info.lowType == 0x02120105u ? ".264" : ".rf";
      if (deviceClass == 4) return ".rf";
      return "";
    case 2:
      return ".avi";
    case 4:
      return ".mp4";
    default:
      return "";
  }
}

std::string DownloadFileExtension(int recFileType, int deviceClass,
                                  const DaDedDeviceInfoRecord& info) {
  // A native download from a class 6 device ignores controlBit; every other case follows the
  // recording's rule.
  if (recFileType == 1 && deviceClass == 6) return ".264";
  return RecordFileExtension(recFileType, deviceClass, info);
}

std::string CaptureFileExtension(int capFileType) {
  switch (capFileType) {
    case 1:
      return "png";
    case 2:
      return "jpg";
    default:
      return "bmp";
  }
}

MediaTime LocalMediaTime() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  // tm counts years from 1900 and months from 0, so both are shifted to calendar values.
  localtime_r(&now, &local);
  return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
          local.tm_hour,        local.tm_min,     local.tm_sec};
}

std::string FolderWithDrive(const std::u16string& folder) {
  if (folder.empty()) return "C:";
  std::optional<std::u16string> full = kyplat::FullWindowsPath(folder);
  // A path that FullWindowsPath refuses is kept as given, only converted to UTF-8.
  if (!full) return WideToUtf8(folder);
  // The paths built later add their own backslash, so a folder given with a trailing one must not
  // keep it.
  if (full->back() == u'\\') full->pop_back();  // a drive's root
  return WideToUtf8(*full);
}

std::string MediaFilePath(const std::string& folder, const char* subFolder,
                          const std::string& address, const MediaTime& t,
                          const std::string& label) {
  const std::string base = folder + "\\" + subFolder;
  // A null buffer makes snprintf return the length the text needs, without its terminator.
  const int size = std::snprintf(nullptr, 0, "%s\\%s\\%04d%02d%02d\\%s%02d%02d%02d", base.c_str(),
                                 address.c_str(), t.year, t.month, t.day, label.c_str(), t.hour,
                                 t.minute, t.second);
  // A formatting error or an empty result gives an empty path.
  if (size <= 0) return {};
  std::vector<char> buffer(static_cast<size_t>(size) + 1);
  std::snprintf(buffer.data(), buffer.size(), "%s\\%s\\%04d%02d%02d\\%s%02d%02d%02d", base.c_str(),
                address.c_str(), t.year, t.month, t.day, label.c_str(), t.hour, t.minute, t.second);
  // The string is built from the measured size, so it never carries the terminator.
  return std::string(buffer.data(), static_cast<size_t>(size));
}

std::string DownloadFilePath(const std::string& folder, const std::string& address,
                             int channelNumber, const MediaTime& t) {
  const int size = std::snprintf(nullptr, 0, "%s\\%s\\CH%02d_%04d%02d%02d%02d%02d%02d",
                                 folder.c_str(), address.c_str(), channelNumber, t.year, t.month,
                                 t.day, t.hour, t.minute, t.second);
  if (size <= 0) return {};
  std::vector<char> buffer(static_cast<size_t>(size) + 1);
  std::snprintf(buffer.data(), buffer.size(), "%s\\%s\\CH%02d_%04d%02d%02d%02d%02d%02d",
                folder.c_str(), address.c_str(), channelNumber, t.year, t.month, t.day, t.hour,
                t.minute, t.second);
  return std::string(buffer.data(), static_cast<size_t>(size));
}

std::string MediaFolderName(const std::string& address) {
  std::string name = address;
  for (char& c : name) {
    const unsigned char u = static_cast<unsigned char>(c);
    // For example "host:8000" becomes "host_8000".
    if (u < 0x20 || c == '\\' || c == '/' || c == ':' || c == '*' || c == '?' || c == '"' ||
        c == '<' || c == '>' || c == '|')
      c = '_';
  }
  // An empty name, "." or ".." would name the media folder itself or its parent.
  if (name.empty() || name == "." || name == "..") return "_";
  return name;
}

std::string WriteUnderFreeName(const std::string& base, const std::string& extension,
                               const std::function<NameAttempt(const std::string&)>& write) {
  // At most 100 names: n = 0 tries base + extension, and then "_1" up to "_99".
  for (int n = 0; n < 100; ++n) {
    const std::string name = n == 0 ? base + extension : base + "_" + std::to_string(n) + extension;
    switch (write(name)) {
      case NameAttempt::kWritten:
        return name;
      case NameAttempt::kTaken:
        continue;
      case NameAttempt::kFailed:
        // A real failure stops at once instead of trying the next name.
        return {};
    }
  }
  // All 100 names were taken.
  return {};
}
