#include "control/client_settings.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "base/globals.h"
#include "base/json_text.h"
#include "base/protocol.h"
#include "base/request_fields.h"
#include "base/request_note.h"
#include "control/customer_table.h"
#include "platform/sys/diag_log.h"
#include "platform/sys/path_walk.h"
#include "platform/sys/private_profile.h"
#include "platform/sys/settings_writer.h"
#include "platform/sys/write_failure.h"
#include "platform/win/shell_dialogs.h"

namespace {

constexpr char16_t kSettingsFile[] = u"KyUserCfg.ini";
constexpr char16_t kQor[] = u"QOR";

// The module's own file, beside it.
std::string SettingsFile() { return kyplat::OwnFilePath(g_moduleDir + kSettingsFile); }

// The file exists and may be both read and written.
bool SettingsFileUsable(const std::string& file) {
  return ::access(file.c_str(), R_OK | W_OK) == 0;
}

// The settings changed, but the file there cannot keep them: the next start
// would go back to the old ones without a word.
void TellNotSaved(const std::string& file, int error) {
  std::string why = error == EACCES || error == EPERM ? "no permission to read and write the file"
                                                      : kyplat::WhyNotWritten(file, error, false);
  if (why.empty()) why = std::strerror(error);
  KY_TELL(kWarn, "settings", "%s not written: %s", file.c_str(), why.c_str());
}

// A folder as a Windows program takes one: empty (the drive's root then
// holds the media folders), or a path the drive rule accepts, which is at
// most MAX_PATH - 1 characters, holds no control character and lies on a
// drive of the table, inside it where it really lands (links followed).
bool IsUsableFolder(const std::u16string& folder) {
  return folder.empty() || kyplat::LandsInsideItsDrive(folder);
}

// A folder the "Path" object builds, on a drive of the list or on C:, as
// text.
bool IsWindowsFolder(const std::u16string& folder) {
  return kyplat::FullWindowsPath(folder).has_value();
}

char16_t UpperAscii(char16_t c) {
  return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - u'a' + u'A') : c;
}

bool SameRoot(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (UpperAscii(a[i]) != UpperAscii(b[i])) return false;
  }
  return true;
}

std::u16string Decimal(int32_t value) { return Utf8ToWString(std::to_string(value)); }

// The settings are read once per request and their changes written back
// together: a request reads and sets many keys.
void SetNumber(kyplat::OwnProfile& file, const char16_t* section, const char16_t* key,
               int32_t value) {
  file.SetString(section, key, Decimal(value).c_str());
}

void SetPath(kyplat::OwnProfile& file, const char16_t* key, const std::u16string& value) {
  file.SetString(u"Path", key, value.c_str());
}

// A folder the file holds; one that is too long or no usable folder reads
// as empty.
std::u16string ReadPath(const kyplat::OwnProfile& file, const char16_t* key) {
  char16_t buffer[MAX_PATH + 1] = {};
  const DWORD n = file.GetString(u"Path", key, u"", buffer, MAX_PATH + 1);
  const std::u16string folder(buffer, n);
  return n < MAX_PATH && IsUsableFolder(folder) ? folder : std::u16string();
}

// A folder name of the page, whole: one holding a NUL is refused, not cut.
std::u16string Member(const Json::Value& path, const char* key) {
  const Json::Value& value = JsonMember(path, key);
  return value.isString() ? JsonPathText(value) : std::u16string();
}

// drive + "\" + "Floder" + "\" + last folder name.
std::u16string BuildFolder(const std::u16string& drive, const Json::Value& path, const char* last) {
  return drive + u"\\" + Member(path, "Floder") + u"\\" + Member(path, last);
}

// "C:\" + "Floder" (or "QORCamera") + "\" + last folder name.
std::u16string QorFolder(const Json::Value& path, const char* last) {
  std::u16string folder = Member(path, "Floder");
  if (folder.empty()) folder = u"QORCamera";
  return u"C:\\" + folder + u"\\" + Member(path, last);
}

// Every folder the "Path" object may build, in either form, is a Windows
// folder, and those the client may use (the drive form always, the "QOR"
// form for that client) lie inside their drive where they really land, as
// the folders of MainType 18 do.
bool PathObjectUsable(const std::u16string& firstDrive, const Json::Value& path) {
  const bool qor = g_clientName == kQor;
  for (const char* last : {"Record", "Capture", "Download"}) {
    const std::u16string onDrive = BuildFolder(firstDrive, path, last);
    const std::u16string onWindowsDrive = QorFolder(path, last);
    if (!IsUsableFolder(onDrive) ||
        !(qor ? IsUsableFolder(onWindowsDrive) : IsWindowsFolder(onWindowsDrive))) {
      return false;
    }
  }
  return true;
}

// What the client set-up does with the settings file, on the settings
// writer: the page's thread waits for it at most a bounded time.
struct SetUpJob {
  std::mutex mu;
  std::condition_variable changed;
  bool wanted = true;  // the page still waits for the answer
  bool done = false;
  // What the file gave or took.
  bool created = false;  // the file was missing or unusable: made anew
  bool written = false;  // the first save of the file succeeded
  int32_t recFileType = 1, switchTime = 10, playbackRatio = 0, capFileType = 0;
  std::u16string folders[3];  // as the file holds them (empty: to be built)

  // On the writer: false when the page has stopped waiting.
  bool Wanted() {
    std::lock_guard lock(mu);
    return wanted;
  }
  void Finish(SetUpJob&& result) {
    std::lock_guard lock(mu);
    if (!wanted) return;
    created = result.created;
    written = result.written;
    recFileType = result.recFileType;
    switchTime = result.switchTime;
    playbackRatio = result.playbackRatio;
    capFileType = result.capFileType;
    for (size_t i = 0; i < 3; ++i) folders[i] = std::move(result.folders[i]);
    done = true;
    changed.notify_all();
  }
};

// The settings the client set-up writes into a new file.
struct NewFileSettings {
  std::u16string folders[3];  // record, capture, download
  int32_t recFileType = 0, switchTime = 0, playbackRatio = 0;
  std::optional<int32_t> capFileType;
};

constexpr const char16_t* kFolderKeys[] = {u"RecPath", u"CapPath", u"DownPath"};
constexpr const char* kFolderNames[] = {"Record", "Capture", "Download"};

// On the writer. A new file takes the set-up's settings; an existing one is
// read and its file type written back.
void SetUpSettingsFile(const std::string& fileName, const NewFileSettings& made,
                       const std::shared_ptr<SetUpJob>& job) {
  if (!job->Wanted()) return;
  SetUpJob result;
  if (!SettingsFileUsable(fileName)) {
    result.created = true;
    kyplat::OwnProfile file(fileName);
    SetNumber(file, u"REC_FILETYPE", u"RecFileType", made.recFileType);
    // A file that cannot be written fails here, before the other settings.
    const bool written = file.Save();
    result.written = written;
    job->Finish(std::move(result));
    if (!written) return;
    SetNumber(file, u"SWITCHTIME", u"SwitchTime", made.switchTime);
    SetNumber(file, u"PLAYBACK_RATIO", u"PlayBackRatio", made.playbackRatio);
    for (size_t i = 0; i < 3; ++i) SetPath(file, kFolderKeys[i], made.folders[i]);
    if (made.capFileType) SetNumber(file, u"CAP_FILETYPE", u"CapFileType", *made.capFileType);
    file.Save();
    return;
  }
  kyplat::OwnProfile file(fileName);
  // A number that does not fit its field reads as the default.
  result.recFileType = file.GetInt(u"REC_FILETYPE", u"RecFileType", 1);
  result.switchTime = file.GetInt(u"SWITCHTIME", u"SwitchTime", 10);
  result.playbackRatio = file.GetInt(u"PLAYBACK_RATIO", u"PlayBackRatio", 0);
  result.capFileType = file.GetInt(u"CAP_FILETYPE", u"CapFileType", 0);
  SetNumber(file, u"REC_FILETYPE", u"RecFileType", result.recFileType);
  result.written = file.Save();
  if (result.written) {
    for (size_t i = 0; i < 3; ++i) result.folders[i] = ReadPath(file, kFolderKeys[i]);
  }
  job->Finish(std::move(result));
}

// Prepares the settings from the file, or from the "Path" object into a new
// file. The file's work runs on the settings writer; a disk that does not
// answer within the bound fails the set-up and leaves the writer behind.
bool PrepareSettings(const std::u16string& firstDrive, const Json::Value& path) {
  const std::string fileName = SettingsFile();
  NewFileSettings made;
  for (size_t i = 0; i < 3; ++i) {
    made.folders[i] = g_clientName == kQor ? QorFolder(path, kFolderNames[i])
                                           : BuildFolder(firstDrive, path, kFolderNames[i]);
  }
  made.recFileType = static_cast<int32_t>(JsonReadUInt(path, "RecFileType", 0));
  made.switchTime = static_cast<int32_t>(JsonReadUInt(path, "SwitchTime", 0));
  made.playbackRatio = static_cast<int32_t>(JsonReadUInt(path, "PlayBackRatio", 0));
  if (uint32_t capFileType = 0; JsonTryReadUInt(path, "CapFileType", &capFileType))
    made.capFileType = static_cast<int32_t>(capFileType);
  auto job = std::make_shared<SetUpJob>();
  if (!kyplat::QueueSettingsWork(
          fileName, [fileName, made, job] { SetUpSettingsFile(fileName, made, job); }, false)) {
    KY_TELL(kWarn, "settings", "%s not written: no thread could be started to write it",
            fileName.c_str());
    return false;
  }
  std::unique_lock lock(job->mu);
  if (!job->changed.wait_for(lock, std::chrono::milliseconds(kyplat::kSettingsWaitMs),
                             [&] { return job->done; })) {
    job->wanted = false;
    KY_TELL(kWarn, "settings", "%s not written: %s", fileName.c_str(),
            kyplat::DiskDidNotAnswer(fileName).c_str());
    return false;
  }
  if (job->created) {
    g_recordPath = made.folders[0];
    g_capturePath = made.folders[1];
    g_downloadPath = made.folders[2];
    g_recFileType = made.recFileType;
    if (!job->written) return false;
    g_switchTime = made.switchTime;
    g_playbackRatio = made.playbackRatio;
    if (made.capFileType) g_capFileType = *made.capFileType;
    return true;
  }
  g_recFileType = job->recFileType;
  g_switchTime = job->switchTime;
  g_playbackRatio = job->playbackRatio;
  g_capFileType = job->capFileType;
  if (!job->written) return false;
  // An empty folder is rebuilt for this session only, the file keeps it empty.
  std::u16string* globals[] = {&g_recordPath, &g_capturePath, &g_downloadPath};
  for (size_t i = 0; i < 3; ++i) {
    *globals[i] =
        job->folders[i].empty() ? BuildFolder(firstDrive, path, kFolderNames[i]) : job->folders[i];
  }
  return true;
}

std::u16string ChooseSettingsFolder() {
  BROWSEINFOW info;
  char16_t displayName[MAX_PATH] = {};
  info.pszDisplayName = displayName;
  info.lpszTitle = u"";
  info.ulFlags = BIF_RETURNONLYFSDIRS;
  PIDLIST_ABSOLUTE item = SHBrowseForFolderW(&info);
  if (!item) return MakeResultCode(kReplyFailed);
  char16_t folder[MAX_PATH] = {};
  const bool fileSystem = SHGetPathFromIDListW(item, folder) != FALSE;
  CoTaskMemFree(item);
  if (!fileSystem) return MakeResultCode(kReplyFailed);
  Json::Value data(Json::objectValue);
  data["Path"] = WideToUtf8(folder);
  return MakeResultJson(kReplyOk, data);
}

// The settings MainType 18 sets, as the file keeps them.
struct SavedSettings {
  int32_t recFileType, switchTime, capFileType;
  std::u16string folders[3];  // record, capture, download
};

// On the writer.
void SaveSettings(const std::string& fileName, const SavedSettings& saved) {
  errno = 0;
  const bool usable = SettingsFileUsable(fileName);
  const int unusable = errno;
  if (!usable) {
    // A missing file is made by the next client set-up.
    if (unusable != ENOENT) TellNotSaved(fileName, unusable);
    return;
  }
  kyplat::OwnProfile file(fileName);
  SetNumber(file, u"REC_FILETYPE", u"RecFileType", saved.recFileType);
  SetNumber(file, u"SWITCHTIME", u"SwitchTime", saved.switchTime);
  for (size_t i = 0; i < 3; ++i) SetPath(file, kFolderKeys[i], saved.folders[i]);
  SetNumber(file, u"CAP_FILETYPE", u"CapFileType", saved.capFileType);
  file.Save();  // says itself when it could not
}

// Refuses the local settings, saying why.
std::u16string RefuseSettings(std::string why) {
  NoteRequestRefused(std::move(why));
  return MakeResultCode(kReplyFailed);
}

// A key missing or of another type, and what the request needs.
std::string KeyProblem(const Json::Value& data, const char* key, FieldType takes) {
  return FieldProblem(data, key, takes) +
         "; it needs all five keys: \"RecPath\", \"CapPath\" and \"PlayBackDownloadPath\" "
         "(folders), \"RecFileType\" and \"SwitchTime\" (whole numbers)";
}

std::u16string SetSettings(const Json::Value& data) {
  // Everything is read before anything changes: a member of a type that
  // cannot be read counts as missing.
  const char* const pathKeys[] = {"RecPath", "CapPath", "PlayBackDownloadPath"};
  for (const char* key : pathKeys) {
    if (!JsonMember(data, key).isString())
      return RefuseSettings(KeyProblem(data, key, FieldType::kText));
  }
  int32_t recFileType = 0;
  int32_t switchTime = 0;
  for (auto [key, value] : {std::pair{"RecFileType", &recFileType}, {"SwitchTime", &switchTime}}) {
    if (!JsonTryReadInt(data, key, value))
      return RefuseSettings(KeyProblem(data, key, FieldType::kWholeNumber));
  }
  // Folders a Windows program could not use are refused as a whole.
  std::u16string folders[3];
  for (size_t i = 0; i < 3; ++i) {
    folders[i] = Member(data, pathKeys[i]);
    if (!IsUsableFolder(folders[i])) {
      const std::string rule = kyplat::TakePathRefusal();
      return RefuseSettings("the folder of \"" + std::string(pathKeys[i]) + "\" is refused: " +
                            (rule.empty() ? "it is no folder of a drive" : rule));
    }
  }
  g_recordPath = std::move(folders[0]);
  g_capturePath = std::move(folders[1]);
  g_downloadPath = std::move(folders[2]);
  g_recFileType = recFileType;
  g_switchTime = switchTime;
  JsonTryReadInt(data, "CapFileType", &g_capFileType);
  // The page does not wait for the file: the session holds the settings
  // meanwhile, and a later set supersedes this one if it has not begun.
  const std::string fileName = SettingsFile();
  SavedSettings saved{
      g_recFileType, g_switchTime, g_capFileType, {g_recordPath, g_capturePath, g_downloadPath}};
  if (!kyplat::QueueSettingsWork(
          fileName, [fileName, saved] { SaveSettings(fileName, saved); }, true)) {
    KY_TELL(kWarn, "settings", "%s not written: no thread could be started to write it",
            fileName.c_str());
  }
  return MakeResultCode(kReplyOk);
}

}  // namespace

std::u16string InitClient(const Request& request) {
  const Json::Value& data = request.data;
  const Json::Value& index = JsonMember(data, "ClientIndex");
  if (index.isNumeric()) {
    // An index without a row is refused like a missing client.
    int32_t row = -1;
    JsonTryReadInt(data, "ClientIndex", &row);
    std::optional<std::u16string> name = CustomerName(row);
    if (!name) {
      NoteRequestRefused("no client has \"ClientIndex\" " + std::to_string(row));
      return MakeResultCode(kReplyInvalid);
    }
    g_clientName = *name;
  } else if (NeedText(data, "ClientName")) {
    g_clientName = Utf8ToWString(JsonReadString(data, "ClientName", ""));
  } else {
    return MakeResultCode(kReplyInvalid);
  }
  return MakeResultCode(LoadLocalSettings(JsonMember(data, "Path")) ? kReplyOk
                                                                    : kReplySettingsFailed);
}

bool EnumFixedDrives(std::vector<std::u16string>& drives) {
  drives.clear();
  char16_t roots[128] = {};
  char16_t windows[256] = {};
  const DWORD rootsLength = GetLogicalDriveStringsW(128, roots);
  const UINT windowsLength = GetWindowsDirectoryW(windows, 256);
  if (windowsLength == 0 || windowsLength >= 256) return false;
  const std::u16string windowsRoot = std::u16string(windows).substr(0, 3);
  const bool listWindowsDrive = g_clientName == kQor;
  // At most 26 roots of four characters: the list always fits.
  if (rootsLength >= 128) return false;
  for (const char16_t* root = roots; *root; root += std::u16string_view(root).size() + 1) {
    const UINT type = GetDriveTypeW(root);
    if (type == DRIVE_REMOVABLE || type == DRIVE_CDROM) continue;
    const std::u16string text(root);
    if (SameRoot(text, windowsRoot) && !listWindowsDrive) continue;
    drives.push_back(text.substr(0, 2));
  }
  return !drives.empty();
}

bool LoadLocalSettings(const Json::Value& path) {
  std::vector<std::u16string> drives;
  if (!EnumFixedDrives(drives)) return false;
  if (!PathObjectUsable(drives.front(), path)) return false;
  return PrepareSettings(drives.front(), path);
}

std::u16string LocalSettingsRequest(const Request& request) {
  switch (request.subType) {
    case kSettingsGet: {
      Json::Value settings(Json::objectValue);
      settings["CapFileType"] = g_capFileType;
      settings["CapPath"] = WideToUtf8(g_capturePath);
      settings["PlayBackDownloadPath"] = WideToUtf8(g_downloadPath);
      settings["RecFileType"] = g_recFileType;
      settings["RecPath"] = WideToUtf8(g_recordPath);
      settings["SwitchTime"] = g_switchTime;
      return MakeResultJson(kReplyOk, settings);
    }
    case kSettingsChooseFolder:
      return ChooseSettingsFolder();
    case kSettingsSet:
      return SetSettings(request.data);
    default:
      return MakeResultCode(kReplyFailed);
  }
}
