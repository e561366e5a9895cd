#include "platform/daded/profile_store.h"

#include <strings.h>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <memory>
#include <system_error>

#include <json/reader.h>

#include "platform/sys/diag_log.h"
#include "platform/sys/regular_file.h"

namespace daded_standin {
namespace {

// A refused profile is said, on standard error and in the diagnostic log:
// its logins would otherwise find no device with no word of why. A login to
// the address it named says it again (ProfileStore::Match).
void SayRefused(const std::filesystem::path& path, std::string reason,
                std::vector<RefusedProfile>* refused, const std::string& text = "") {
  // One line: the JSON reader's report spans several.
  for (char& c : reason) c = c == '\n' || c == '\r' ? ' ' : c;
  while (!reason.empty() && reason.back() == ' ') reason.pop_back();
  std::fprintf(stderr, "kyvideo: device profile %s refused: %s\n", path.c_str(), reason.c_str());
  KY_LOG(kWarn, "device-profile", "%s refused: %s", path.c_str(), reason.c_str());
  // The address it names, as far as the text reads as JSON at all (the
  // reader throws on a text nested too deep).
  try {
    Json::Value root;
    std::string ignored;
    std::unique_ptr<Json::CharReader> reader(Json::CharReaderBuilder().newCharReader());
    if (text.empty() || !reader->parse(text.data(), text.data() + text.size(), &root, &ignored) ||
        !root.isObject() || !root["address"].isString())
      return;
    const Json::Value& port = root["port"];
    refused->push_back(
        {path.string(), reason, root["address"].asString(), port.isUInt() ? port.asUInt() : 0u});
  } catch (const std::exception&) {
    // Said without its address.
  }
}

// A folder that gives no profiles at all is said too: its logins would
// answer 103 with no word of why.
// `named` says where the folder came from ("KYVIDEO_DEVICES=").
void SayFolderUnread(const char* named, const std::string& folder, const std::error_code& error) {
  const char* reason = error == std::errc::no_such_file_or_directory ? "no such folder"
                       : error == std::errc::not_a_directory         ? "not a folder"
                                                                     : nullptr;
  const std::string why = reason ? reason : "cannot be read: " + error.message();
  std::fprintf(stderr, "kyvideo: %s%s: %s: no device profiles read from it\n", named,
               folder.c_str(), why.c_str());
  KY_LOG(kWarn, "device-profile", "%s%s: %s", named, folder.c_str(), why.c_str());
}

std::vector<std::shared_ptr<const DeviceProfile>> ReadFolder(const std::string& folder,
                                                             const char* named,
                                                             std::vector<RefusedProfile>* refused) {
  std::vector<std::shared_ptr<const DeviceProfile>> found;
  std::error_code ec;
  std::vector<std::filesystem::path> files;
  std::filesystem::directory_iterator it(folder, ec);
  if (ec) SayFolderUnread(named, folder, ec);
  for (std::filesystem::directory_iterator end; !ec && it != end; it.increment(ec)) {
    if (it->path().extension() == ".json") files.push_back(it->path());
  }
  std::sort(files.begin(), files.end());  // stable order: later names win a tie
  for (const auto& path : files) {
    // A broken profile file is skipped: the other devices stay reachable.
    kyplat::RegularFile file = kyplat::RegularFile::OpenOwnFile(path.string());
    std::string text;
    if (file.status() != kyplat::RegularFile::Status::kOpened) {
      SayRefused(path, "not a regular file that can be read", refused);
      continue;
    }
    if (!file.Read(SIZE_MAX, &text)) {
      SayRefused(path, "cannot be read", refused);
      continue;
    }
    std::string error;
    if (auto profile = ParseDeviceProfile(text, path.stem().string(), &error)) {
      found.push_back(std::move(profile));
    } else {
      SayRefused(path, error, refused, text);
    }
  }
  return found;
}

}  // namespace

void ProfileStore::ResetToDefaults() {
  std::lock_guard lock(mu_);
  profiles_.clear();
  refused_.clear();
  loaded_ = false;
  EnsureLoaded();
}

void ProfileStore::EnsureLoaded() {
  if (loaded_) return;
  loaded_ = true;
  std::string error;
  if (auto builtIn = ParseDeviceProfile(DefaultProfileJson(), "default", &error)) Insert(builtIn);
  if (const char* folder = std::getenv("KYVIDEO_DEVICES"); folder != nullptr && *folder != '\0') {
    for (auto& profile : ReadFolder(folder, "KYVIDEO_DEVICES=", &refused_))
      Insert(std::move(profile));
  }
}

void ProfileStore::Insert(std::shared_ptr<const DeviceProfile> profile) {
  std::erase_if(profiles_, [&](const auto& p) { return p->name == profile->name; });
  profiles_.push_back(std::move(profile));
}

bool ProfileStore::Add(const std::string& jsonText, const std::string& fallbackName,
                       std::string* error) {
  auto profile = ParseDeviceProfile(jsonText, fallbackName, error);
  if (!profile) return false;
  std::lock_guard lock(mu_);
  EnsureLoaded();
  Insert(std::move(profile));
  return true;
}

bool ProfileStore::Remove(const std::string& name) {
  std::lock_guard lock(mu_);
  EnsureLoaded();
  return std::erase_if(profiles_, [&](const auto& p) { return p->name == name; }) > 0;
}

int ProfileStore::LoadFolder(const std::string& folder) {
  std::vector<RefusedProfile> refused;
  auto found = ReadFolder(folder, "device profile folder ", &refused);
  std::lock_guard lock(mu_);
  refused_.insert(refused_.end(), refused.begin(), refused.end());
  EnsureLoaded();
  const int count = static_cast<int>(found.size());
  for (auto& profile : found) Insert(std::move(profile));
  return count;
}

std::optional<std::string> ProfileStore::JsonOf(const std::string& name) {
  std::lock_guard lock(mu_);
  EnsureLoaded();
  for (const auto& p : profiles_) {
    if (p->name == name) return p->jsonText;
  }
  return std::nullopt;
}

LoginMatch ProfileStore::Match(const std::string& address, std::uint32_t port,
                               const std::string* userName, const std::string& password) {
  std::lock_guard lock(mu_);
  EnsureLoaded();
  bool reachable = false;
  for (auto it = profiles_.rbegin(); it != profiles_.rend(); ++it) {
    const DeviceProfile& p = **it;
    if (strcasecmp(p.address.c_str(), address.c_str()) != 0) continue;
    if (port != 0 && port != p.port) continue;
    reachable = true;
    // A camera judges the credentials itself: the connection asks it.
    if (p.camera) return {DADED_STATUS_LOGGED_IN, *it, ""};
    if ((userName == nullptr || *userName == p.userName) && password == p.password) {
      return {DADED_STATUS_LOGGED_IN, *it, ""};
    }
  }
  if (reachable) return {DADED_STATUS_LOGIN_REFUSED, nullptr, ""};
  for (auto it = refused_.rbegin(); it != refused_.rend(); ++it) {
    if (strcasecmp(it->address.c_str(), address.c_str()) == 0 &&
        (port == 0 || it->port == 0 || it->port == port))
      return {DADED_STATUS_UNREACHABLE, nullptr,
              "device profile " + it->path + " was refused: " + it->reason};
  }
  return {DADED_STATUS_UNREACHABLE, nullptr, ""};
}

}  // namespace daded_standin
