/*
 * Answers the requests that need only the local machine. Picture and folder paths must pass
 * kyplat::FullWindowsPath and kyplat::LandsInsideItsDrive before the shell sees them, and a failed
 * check answers Code kReplyInvalid. The plugin version is read from the version resource of the
 * module at g_moduleDir plus g_moduleFileName. The first weekday comes from the user's locale. The
 * parameter dialogs fill a path, and ChooseParamFileRequest puts that path into a JSON reply only
 * when a dialog returned 0.
 */
#include "control/small_requests.h"

#include <cstdio>
#include <vector>

#include "base/globals.h"
#include "base/json_text.h"
#include "base/protocol.h"
#include "base/request_fields.h"
#include "platform/sys/locale_info.h"
#include "platform/sys/path_walk.h"
#include "platform/sys/version_info.h"
#include "platform/win/shell_dialogs.h"
#include "platform/win/shell_execute.h"

namespace {

// One title serves both the folder dialog and the file dialog.
constexpr char16_t kParamDialogTitle[] = u"Please select the param file";
// Description, then an all-files pattern, then the empty text that ends the list.
constexpr char16_t kParamFileFilter[] = u"Ky Param File (*)\0*\0";

// The picture path (which holds no quote) as one quoted argument, so that
// spaces cannot split it.
std::u16string QuotedArgument(const std::u16string& text) {
  // Backslashes before the closing quote are doubled, or they would escape it.
  size_t trailing = 0;
  while (trailing < text.size() && text[text.size() - 1 - trailing] == u'\\') ++trailing;
  return u"\"" + text + std::u16string(trailing, u'\\') + u"\"";
}

// Starts rundll32 from the system folder with the image viewer's full-screen entry and the quoted
// path. The ShellExecuteW result is not looked at, so the reply is always the empty text.
std::u16string OpenPicture(const std::u16string& picture) {
  const std::u16string argument = QuotedArgument(picture);
  char16_t system[256] = {};
  // A return of 256 or more means the buffer was too small and the text was not filled in, so the
  // folder becomes the empty text.
  if (GetSystemDirectoryW(system, 256) >= 256) system[0] = u'\0';
  const std::u16string folder(system);
  const std::u16string program = folder + u"//rundll32.exe";
  const std::u16string parameters = folder + u"//shimgvw.dll imageview_fullscreen " + argument;
  ShellExecuteW(nullptr, u"Open", program.c_str(), parameters.c_str(), nullptr, SW_SHOWNORMAL);
  return u"";
}

// Only a folder is handed to the shell: "open" on a program file would run it.
void OpenFolder(const std::u16string& folder) {
  const DWORD attributes = GetFileAttributesW(folder.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) return;
  ShellExecuteW(nullptr, u"open", folder.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

}  // namespace

std::u16string OpenPictureOrFolder(const Request& request) {
  const int32_t subType = request.subType;
  const Json::Value& data = request.data;
  // Other subtypes answer the empty text without reading the data.
  if (subType != kOpenPicture && subType != kOpenFolder) return u"";
  const char* key = subType == kOpenPicture ? "PicPath" : "DirPath";
  if (!NeedText(data, key)) return MakeResultCode(kReplyInvalid);
  // The shell is handed only a path of the drives, in its full form.
  const std::optional<std::u16string> path =
      kyplat::FullWindowsPath(JsonPathText(JsonMember(data, key)));
  // Nothing is opened when the path cannot be made full or leaves its drive.
  if (!path || !kyplat::LandsInsideItsDrive(*path)) return MakeResultCode(kReplyInvalid);
  if (subType == kOpenPicture) return OpenPicture(*path);
  OpenFolder(*path);
  return u"";
}

std::u16string GetPluginVersion() {
  const std::u16string module = g_moduleDir + g_moduleFileName;
  DWORD handle = 0;
  const DWORD size = GetFileVersionInfoSizeW(module.c_str(), &handle);
  if (size == 0) return MakeResultCode(kReplyFailed);
  // The block is sized by GetFileVersionInfoSizeW and filled by GetFileVersionInfoW.
  std::vector<unsigned char> block(size);
  void* fixed = nullptr;
  UINT fixedLength = 0;
  // The "\\" query gives the fixed file info; an answer shorter than VS_FIXEDFILEINFO is refused
  // like a failed call.
  if (!GetFileVersionInfoW(module.c_str(), handle, size, block.data()) ||
      !VerQueryValueW(block.data(), u"\\", &fixed, &fixedLength) ||
      fixedLength < sizeof(VS_FIXEDFILEINFO)) {
    return MakeResultCode(kReplyFailed);
  }
  const auto* info = static_cast<const VS_FIXEDFILEINFO*>(fixed);
  char text[64];
  std::snprintf(text, sizeof text, "%d.%d.%d.%d", HIWORD(info->dwFileVersionMS),
                LOWORD(info->dwFileVersionMS), HIWORD(info->dwFileVersionLS),
                LOWORD(info->dwFileVersionLS));
  Json::Value reply(Json::objectValue);
  reply["Code"] = kReplyOk;
  reply["version"] = text;
  return JsonWriteW(reply);
}

std::u16string GetFirstDayOfWeek() {
  char16_t day[100] = {};
  GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_IFIRSTDAYOFWEEK, day, 100);
  // The locale counts from Monday ("0"), the page from Sunday (0).
  int value = (static_cast<int>(day[0]) - 47) % 7;
  // Out-of-range results, such as an empty locale answer, fall back to Monday.
  if (value < 0 || value > 6) value = 1;
  return Utf8ToWString(std::to_string(value));
}

int ChooseParamFolder(std::u16string& path) {
  BROWSEINFOW info;
  char16_t displayName[MAX_PATH] = {};
  info.pszDisplayName = displayName;
  info.lpszTitle = kParamDialogTitle;
  info.ulFlags = BIF_RETURNONLYFSDIRS;
  // "-1" is set before the dialog, so every early return leaves it in place.
  path = u"-1";
  PIDLIST_ABSOLUTE item = SHBrowseForFolderW(&info);
  if (!item) return -1;
  char16_t folder[MAX_PATH] = {};
  const bool fileSystem = SHGetPathFromIDListW(item, folder) != FALSE;
  // The item list is freed before its result is checked, so both outcomes release it.
  CoTaskMemFree(item);
  if (!fileSystem) return -1;
  path = folder;
  return 0;
}

int ChooseParamFile(std::u16string& path) {
  char16_t file[MAX_PATH] = {};
  OPENFILENAMEW info;
  info.lpstrFilter = kParamFileFilter;
  info.lpstrFile = file;
  info.nMaxFile = MAX_PATH;
  info.lpstrTitle = kParamDialogTitle;
  info.Flags = OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST;
  path = u"-1";
  if (!GetOpenFileNameW(&info)) return -1;
  path = file;
  return 0;
}

std::u16string ChooseParamFileRequest(const Request& request) {
  const int32_t subType = request.subType;
  Json::Value reply(Json::objectValue);
  reply["Code"] = kReplyOk;
  std::u16string path;
  // For a subtype other than 55 or 56 this stays -1, and the reply is plain {"Code":0}.
  int chosen = -1;
  if (subType == kParamChooseFolder) chosen = ChooseParamFolder(path);
  if (subType == kParamChooseFile) chosen = ChooseParamFile(path);
  if (chosen == 0) reply["Data"] = WideToUtf8(path);
  return JsonWriteW(reply);
}
