/*
 * Emulates the Win32 registry calls over one JSON file, matching key and value names without
 * regard to ASCII case. An HKEY is a number from a process-wide table that maps to a root index
 * plus path segments; the three roots are fixed numbers and are never stored. Each write loads the
 * file under an exclusive flock on a sibling .lock file, runs its edit on the JSON tree, and
 * replaces the file only when something changed. Each read takes a shared lock and reuses a cached
 * tree while the file's identity is unchanged. A damaged file is moved aside and started afresh,
 * and an unreadable one reads as empty.
 */
#include "platform/com/registry.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <json/json.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/sys/diag_log.h"
#include "platform/sys/new_file.h"
#include "platform/sys/path_walk.h"
#include "platform/sys/regular_file.h"
#include "platform/sys/utf16.h"

namespace {

// ---- key paths and handles --------------------------------------------------------

constexpr const char* kRootNames[] = {"HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER",
                                      "HKEY_LOCAL_MACHINE"};
// Root handles are kFirstRoot plus an index into kRootNames; table handles count up from 1, far
// below that range.
constexpr std::uintptr_t kFirstRoot = 0x80000000u;
constexpr std::size_t kRootCount = std::size(kRootNames);

// root indexes kRootNames; segments are the sub-key names from the root down, empty for a root
// itself.
struct KeyPath {
  std::size_t root = 0;
  std::vector<std::string> segments;  // UTF-8
};

class HandleTable {
 public:
  HKEY Add(KeyPath path) {
    std::lock_guard lock(mutex_);
    // Ids are never reused, so a closed handle stays invalid.
    const std::uintptr_t id = next_++;
    handles_.emplace(id, std::move(path));
    return reinterpret_cast<HKEY>(id);
  }
  bool Resolve(HKEY key, KeyPath* path) {
    const auto id = reinterpret_cast<std::uintptr_t>(key);
    // Root handles resolve without the table and so need no lock.
    if (id >= kFirstRoot && id < kFirstRoot + kRootCount) {
      *path = KeyPath{id - kFirstRoot, {}};
      return true;
    }
    std::lock_guard lock(mutex_);
    auto it = handles_.find(id);
    if (it == handles_.end()) return false;
    *path = it->second;
    return true;
  }
  bool Remove(HKEY key) {
    const auto id = reinterpret_cast<std::uintptr_t>(key);
    // Closing a root handle is accepted and leaves it usable.
    if (id >= kFirstRoot && id < kFirstRoot + kRootCount) return true;
    std::lock_guard lock(mutex_);
    return handles_.erase(id) != 0;
  }

 private:
  std::mutex mutex_;
  std::map<std::uintptr_t, KeyPath> handles_;
  std::uintptr_t next_ = 1;
};

HandleTable& Handles() {
  static HandleTable* table =
      new HandleTable;  // outlives every static destructor that may close keys
  return *table;
}

// Resolves key + sub-key; an empty segment ("a\\\\b", leading "\\") is invalid.
LONG ResolvePath(HKEY key, std::u16string_view subKey, KeyPath* path) {
  // The handle's own path comes first and the sub-key's segments are appended: a handle on
  // HKEY_CURRENT_USER with segment a, given subKey b\c, resolves to segments a, b, c.
  if (!Handles().Resolve(key, path)) return ERROR_INVALID_HANDLE;
  if (subKey.empty()) return ERROR_SUCCESS;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = subKey.find(u'\\', start);
    const std::u16string_view segment =
        subKey.substr(start, end == std::u16string_view::npos ? end : end - start);
    if (segment.empty()) return ERROR_INVALID_PARAMETER;
    path->segments.push_back(kyplat::Utf16ToUtf8(segment));
    if (end == std::u16string_view::npos) break;
    start = end + 1;
  }
  return ERROR_SUCCESS;
}

// A null name reads as empty, which is also the default value's name.
std::u16string_view View(LPCWSTR text) {
  return text ? std::u16string_view(text) : std::u16string_view();
}

// ---- the tree held in JSON ----------------------------------------------------------
// root: {"HKEY_CLASSES_ROOT": node, ...}
// node: {"keys": {name: node}, "values": {name: {"type": "REG_SZ", "data": "text"}
//                                          | {"type": "REG_DWORD", "data": 42}}}

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    // Only ASCII letters fold; other bytes, including UTF-8 sequences, must match exactly.
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
    if (x != y) return false;
  }
  return true;
}

// The entry of names that matches name without regard to case, or null.
const std::string* FindName(const std::vector<std::string>& names, std::string_view name) {
  for (const std::string& candidate : names) {
    if (SameName(candidate, name)) return &candidate;
  }
  return nullptr;
}

Json::Value* Member(Json::Value& obj, std::string_view name) {
  if (!obj.isObject()) return nullptr;
  const std::vector<std::string> names = obj.getMemberNames();
  // The first case-insensitive match in getMemberNames order wins, and its stored spelling is then
  // used to index the object.
  const std::string* found = FindName(names, name);
  return found ? &obj[*found] : nullptr;
}

bool ValidValue(const Json::Value& value) {
  if (!value.isObject() || !value["type"].isString()) return false;
  const std::string type = value["type"].asString();
  if (type == "REG_SZ") return value["data"].isString();
  // isUInt keeps the number within a DWORD's range.
  if (type == "REG_DWORD") return value["data"].isUInt();
  return false;
}

bool ValidNode(const Json::Value& node) {
  if (!node.isObject()) return false;
  if (node.isMember("keys")) {
    const Json::Value& keys = node["keys"];
    if (!keys.isObject()) return false;
    for (const std::string& name : keys.getMemberNames()) {
      // Empty key names are refused, matching ResolvePath, which rejects empty segments.
      if (name.empty() || !ValidNode(keys[name])) return false;
    }
  }
  if (node.isMember("values")) {
    const Json::Value& values = node["values"];
    if (!values.isObject()) return false;
    for (const std::string& name : values.getMemberNames()) {
      if (!ValidValue(values[name])) return false;
    }
  }
  return true;
}

bool ValidTree(const Json::Value& root) {
  if (!root.isObject()) return false;
  for (const char* name : kRootNames) {
    // Only the three root names are checked; other top-level members are left alone.
    if (root.isMember(name) && !ValidNode(root[name])) return false;
  }
  return true;
}

// With create false no member is ever added, so a read-only walk leaves the tree unchanged.
Json::Value* RootNode(Json::Value& root, std::size_t index, bool create) {
  if (!root.isMember(kRootNames[index])) {
    if (!create) return nullptr;
    root[kRootNames[index]] = Json::Value(Json::objectValue);
  }
  return &root[kRootNames[index]];
}

// Every root is present once the tree is loaded (see LoadTree).
Json::Value* FindKey(Json::Value& root, const KeyPath& path) {
  Json::Value* node = RootNode(root, path.root, false);
  if (!node) return nullptr;
  for (const std::string& segment : path.segments) {
    Json::Value* keys = Member(*node, "keys");
    // A node without a keys member has no children, so the walk stops there.
    node = keys ? Member(*keys, segment) : nullptr;
    if (!node) return nullptr;
  }
  return node;
}

Json::Value& CreateKey(Json::Value& root, const KeyPath& path, bool* created) {
  *created = false;
  Json::Value* node = RootNode(root, path.root, true);
  for (const std::string& segment : path.segments) {
    if (!node->isMember("keys")) (*node)["keys"] = Json::Value(Json::objectValue);
    Json::Value& keys = (*node)["keys"];
    Json::Value* child = Member(keys, segment);
    // A missing segment is added under the spelling asked for, and an existing one keeps its
    // stored spelling; *created turns true when any segment was added.
    if (!child) {
      keys[segment] = Json::Value(Json::objectValue);
      child = &keys[segment];
      *created = true;
    }
    node = child;
  }
  return *node;
}

bool HasSubKeys(const Json::Value& node) { return node.isMember("keys") && !node["keys"].empty(); }

// Removes the last segment of path from its parent; false when missing.
bool RemoveKey(Json::Value& root, const KeyPath& path) {
  // A root itself cannot be removed.
  if (path.segments.empty()) return false;
  KeyPath parentPath{path.root, {path.segments.begin(), path.segments.end() - 1}};
  Json::Value* parent = FindKey(root, parentPath);
  Json::Value* keys = parent ? Member(*parent, "keys") : nullptr;
  if (!keys) return false;
  const std::vector<std::string> names = keys->getMemberNames();
  const std::string* found = FindName(names, path.segments.back());
  if (!found) return false;
  keys->removeMember(*found);
  return true;
}

// ---- the file -------------------------------------------------------------------------

std::mutex g_fileMutex;
// Set by SetRegistryFile; while empty, the path comes from the environment.
std::string g_fileOverride;

class FileLock {
 public:
  FileLock(const std::string& file, bool exclusive) {
    // The lock lives on a separate file because writes replace the registry file itself, so a lock
    // on the old file would not bind the new one.
    fd_ = ::open((file + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd_ < 0) return;
    int rc;
    do {
      rc = ::flock(fd_, exclusive ? LOCK_EX : LOCK_SH);
    } while (rc != 0 && errno == EINTR);
    // On failure Held is false; WriteTree then gives up, while ReadTree goes on without the lock.
    if (rc != 0) {
      ::close(fd_);
      fd_ = -1;
    }
  }
  ~FileLock() {
    if (fd_ >= 0) ::close(fd_);  // closing releases the lock
  }
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  bool Held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

// Writers move kDamaged files aside; kUnreadable ones are never touched.
enum class LoadState { kOk, kDamaged, kUnreadable };

// Fills root with the file's tree, every root key present; on failure root is
// an empty tree. Anything but a regular file in the file's place is damaged.
LoadState LoadTree(const std::string& file, Json::Value* root) {
  *root = Json::Value(Json::objectValue);
  LoadState state = LoadState::kOk;
  kyplat::RegularFile in = kyplat::RegularFile::OpenOwnFile(file);
  std::string content;
  switch (in.status()) {
    case kyplat::RegularFile::Status::kMissing:
      break;
    case kyplat::RegularFile::Status::kNotRegular:
      state = LoadState::kDamaged;
      break;
    case kyplat::RegularFile::Status::kFailed:
      state = LoadState::kUnreadable;
      break;
    case kyplat::RegularFile::Status::kOpened:
      if (!in.Read(SIZE_MAX, &content)) state = LoadState::kUnreadable;
      break;
  }
  // A missing, empty or whitespace-only file stays an empty tree in state kOk.
  if (state == LoadState::kOk && content.find_first_not_of(" \t\r\n") != std::string::npos) {
    Json::CharReaderBuilder builder;
    // Strict mode fails the parse on comments, duplicate keys or text after the root value, so
    // such files count as damaged.
    Json::CharReaderBuilder::strictMode(&builder.settings_);
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value parsed;
    std::string errors;
    bool parsedOk = false;
    try {
      parsedOk = reader->parse(content.data(), content.data() + content.size(), &parsed, &errors);
    } catch (const std::exception&) {
      // The reader throws on nesting deeper than its stack limit: no
      // registry is nested that deep, so the file is damaged like any other.
    }
    if (parsedOk && ValidTree(parsed)) {
      *root = std::move(parsed);
    } else {
      state = LoadState::kDamaged;
    }
  }
  // Adding every root here is what lets FindKey's non-creating RootNode find any root.
  for (std::size_t i = 0; i < kRootCount; ++i) RootNode(*root, i, true);
  return state;
}

// Moves a damaged file (or whatever stands in its place) to a free name
// beside it, "<file>.damaged" or "<file>.damaged.N", and says so in one
// line; the caller then writes a fresh file. False when it cannot be moved.
bool MoveAside(const std::string& file) {
  // Up to 1000 names are tried, and lstat counts even a dangling link as taken.
  for (int n = 0; n < 1000; ++n) {
    const std::string aside = file + ".damaged" + (n ? "." + std::to_string(n) : std::string());
    struct stat st {};
    if (::lstat(aside.c_str(), &st) == 0) continue;
    // A failed rename leaves the damaged file in place, and WriteTree then reports ERROR_BADDB.
    if (::rename(file.c_str(), aside.c_str()) != 0) return false;
    std::fprintf(stderr, "kyvideo: registry file %s was damaged; moved to %s, starting afresh\n",
                 file.c_str(), aside.c_str());
    return true;
  }
  return false;
}

bool SaveTree(const std::string& file, const Json::Value& root) {
  Json::StreamWriterBuilder builder;
  builder["indentation"] = "  ";
  builder["emitUTF8"] = true;
  const std::string text = Json::writeString(builder, root) + "\n";
  const std::filesystem::path path(file);
  const std::string folderName =
      path.has_parent_path() ? path.parent_path().string() : std::string(".");
  // The file is written relative to its folder's descriptor; ReplaceWhole returning 0 means
  // success.
  const kyplat::UniqueFd folder(::open(folderName.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  return folder && path.has_filename() &&
         kyplat::ReplaceWhole(folder.get(), path.filename().string(), text, 0600) == 0;
}

// Runs fn(root, changed) under the exclusive lock and saves when it changed
// something. A damaged file is first moved aside for a fresh one.
template <class Fn>
LONG WriteTree(Fn fn) {
  try {
    const std::string file = kycom::RegistryFile();
    std::error_code ec;
    const std::filesystem::path parent = std::filesystem::path(file).parent_path();
    // Errors are ignored here; a folder that could not be made shows up as a failed lock or save.
    if (!parent.empty()) std::filesystem::create_directories(parent, ec);
    FileLock lock(file, true);
    if (!lock.Held()) return ERROR_CANTWRITE;
    Json::Value root;
    bool fresh = false;
    switch (LoadTree(file, &root)) {
      case LoadState::kDamaged:
        if (!MoveAside(file)) return ERROR_BADDB;
        // A fresh tree is saved even when fn changes nothing, so the damaged file is not met
        // again.
        fresh = true;
        break;
      case LoadState::kUnreadable:
        return ERROR_CANTREAD;
      case LoadState::kOk:
        break;
    }
    bool changed = false;
    const LONG result = fn(root, changed);
    // A failed save overrides fn's result with ERROR_CANTWRITE; otherwise fn's own result, success
    // or error, is returned.
    if ((changed || fresh) && !SaveTree(file, root)) return ERROR_CANTWRITE;
    return result;
  } catch (...) {
    kyplat::LogCaught("registry-write");
    return ERROR_CANTWRITE;
  }
}

// The tree last read, kept while its file stays the same file with the same
// content: a control's creation reads dozens of values, and parsing the
// whole file for each was most of that cost. A write replaces the file
// (another inode) and any other change moves its times or size.
struct ReadCache {
  std::mutex mutex;
  bool valid = false;
  std::string file;
  // The stat taken just before the cached tree was read.
  struct stat identity {};
  Json::Value root;
};

ReadCache& TheReadCache() {
  static auto* cache = new ReadCache;  // read by controls made at exit too
  return *cache;
}

// Any difference in device, inode, size, mtime or ctime counts as another file.
bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
         a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec &&
         a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

// Runs fn(root) on the current tree, which fn only reads. A damaged file is
// replaced by a fresh one first; an unreadable one (or a damaged one that
// cannot be moved) reads as empty.
template <class Fn>
LONG ReadTree(Fn fn) {
  try {
    const std::string file = kycom::RegistryFile();
    ReadCache& cache = TheReadCache();
    // There are at most two passes: the second runs after a damaged file was replaced and returns
    // whatever it reads.
    for (bool repaired = false;; repaired = true) {
      {
        FileLock lock(file, false);  // shared: waits for a writer in progress
        struct stat before {};
        // Identity is taken before reading, so that a file changing during the read shows up in
        // the comparison below.
        const bool regular = ::stat(file.c_str(), &before) == 0 && S_ISREG(before.st_mode);
        std::lock_guard<std::mutex> guard(cache.mutex);
        if (regular && cache.valid && cache.file == file && SameFile(cache.identity, before)) {
          // fn runs with cache.mutex and the shared flock held, so readers see one tree at a time
          // and fn must not re-enter the registry.
          return fn(cache.root);
        }
        Json::Value root;
        const LoadState state = LoadTree(file, &root);
        struct stat after {};
        // Kept only when what was read is what the file still is.
        cache.valid = state == LoadState::kOk && regular && ::stat(file.c_str(), &after) == 0 &&
                      SameFile(before, after);
        // A failed test has already cleared valid, so any older cached tree is dropped as well.
        if (cache.valid) {
          cache.file = file;
          cache.identity = before;
          cache.root = std::move(root);
          return fn(cache.root);
        }
        // An unreadable file, or one still damaged on the second pass, is read as the empty tree
        // LoadTree left.
        if (state != LoadState::kDamaged || repaired) return fn(root);
      }
      // Both locks are released at the end of the scope above; otherwise the exclusive flock taken
      // here on a new descriptor would wait on this thread's own shared one. The no-op write moves
      // the damaged file aside and saves a fresh tree.
      WriteTree([](Json::Value&, bool&) { return ERROR_SUCCESS; });
    }
  } catch (...) {
    kyplat::LogCaught("registry-read");
    return ERROR_CANTREAD;  // nothing in a registry file may take the process down
  }
}

// ---- values -----------------------------------------------------------------------------

// Builds the stored form of a value; refuses types and sizes it cannot keep.
LONG MakeEntry(DWORD type, const BYTE* data, DWORD size, Json::Value* entry) {
  *entry = Json::Value(Json::objectValue);
  if (type == REG_SZ) {
    // REG_SZ data is UTF-16 bytes, so an odd size is refused.
    if (size % 2 != 0 || (size != 0 && !data)) return ERROR_INVALID_PARAMETER;
    // Trailing NULs are dropped: 6 bytes holding a, b, NUL are stored as "ab".
    std::u16string text(size / 2, u'\0');
    if (size) std::memcpy(text.data(), data, size);
    while (!text.empty() && text.back() == u'\0') text.pop_back();
    (*entry)["type"] = "REG_SZ";
    (*entry)["data"] = kyplat::Utf16ToUtf8(text);
  } else if (type == REG_DWORD) {
    // The size must be exactly four bytes; memcpy avoids reading a possibly unaligned DWORD.
    if (size != sizeof(DWORD) || !data) return ERROR_INVALID_PARAMETER;
    DWORD value;
    std::memcpy(&value, data, sizeof value);
    (*entry)["type"] = "REG_DWORD";
    (*entry)["data"] = Json::UInt(value);
  } else {
    return ERROR_INVALID_PARAMETER;  // only the two types the system uses
  }
  return ERROR_SUCCESS;
}

void StoreEntry(Json::Value& node, std::u16string_view name, Json::Value entry) {
  if (!node.isMember("values")) node["values"] = Json::Value(Json::objectValue);
  Json::Value& values = node["values"];
  const std::string utf8Name = kyplat::Utf16ToUtf8(name);
  // A case-insensitive match overwrites that entry.
  Json::Value* existing = Member(values, utf8Name);
  if (existing) {
    *existing = std::move(entry);  // keeps the name as first written
  } else {
    values[utf8Name] = std::move(entry);
  }
}

LONG LoadValue(Json::Value& node, std::u16string_view name, DWORD allowed, DWORD* type, void* data,
               DWORD* size) {
  // A size query passes null data, but data without size is refused.
  if (data && !size) return ERROR_INVALID_PARAMETER;
  Json::Value* values = Member(node, "values");
  Json::Value* entry = values ? Member(*values, kyplat::Utf16ToUtf8(name)) : nullptr;
  if (!entry) return ERROR_FILE_NOT_FOUND;
  const bool isText = (*entry)["type"].asString() == "REG_SZ";
  // Entries were validated at load, so anything that is not REG_SZ is REG_DWORD.
  const DWORD valueType = isText ? REG_SZ : REG_DWORD;
  // allowed is an RRF_RT mask, and a mismatch fails before anything is written.
  if (!(allowed & (isText ? RRF_RT_REG_SZ : RRF_RT_REG_DWORD))) return ERROR_UNSUPPORTED_TYPE;
  if (type) *type = valueType;
  std::u16string text;
  DWORD number = 0;
  DWORD needed;
  if (isText) {
    text = kyplat::Utf8ToUtf16((*entry)["data"].asString());
    // Text sizes count the NUL: "ab" needs 6 bytes.
    needed = static_cast<DWORD>((text.size() + 1) * sizeof(char16_t));
  } else {
    number = (*entry)["data"].asUInt();
    needed = sizeof(DWORD);
  }
  if (!data) {
    if (size) *size = needed;
    return ERROR_SUCCESS;
  }
  // A short buffer gets the needed size back and no data.
  if (*size < needed) {
    *size = needed;
    return ERROR_MORE_DATA;
  }
  *size = needed;
  if (isText) {
    std::memcpy(data, text.c_str(), needed);  // with its NUL
  } else {
    std::memcpy(data, &number, needed);
  }
  return ERROR_SUCCESS;
}

}  // namespace

// ---- the Win32-shaped calls ---------------------------------------------------------------

LSTATUS RegCreateKeyExW(HKEY key, LPCWSTR subKey, DWORD, LPWSTR, DWORD, REGSAM, void*, PHKEY result,
                        DWORD* disposition) {
  if (!result) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  KeyPath base;
  // base is checked again inside the write, so a handle whose key was deleted after it was opened
  // gets ERROR_KEY_DELETED instead of the key being recreated.
  if (!Handles().Resolve(key, &base)) return ERROR_INVALID_HANDLE;
  KeyPath path;
  LONG rc = ResolvePath(key, View(subKey), &path);
  if (rc != ERROR_SUCCESS) return rc;
  bool created = false;
  rc = WriteTree([&](Json::Value& root, bool& changed) -> LONG {
    if (!FindKey(root, base)) return ERROR_KEY_DELETED;
    CreateKey(root, path, &created);
    // Opening an existing key leaves the file untouched.
    changed = created;
    return ERROR_SUCCESS;
  });
  if (rc != ERROR_SUCCESS) return rc;
  if (disposition) *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
  *result = Handles().Add(std::move(path));
  return ERROR_SUCCESS;
}

LSTATUS RegOpenKeyExW(HKEY key, LPCWSTR subKey, DWORD, REGSAM, PHKEY result) {
  if (!result) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  KeyPath path;
  LONG rc = ResolvePath(key, View(subKey), &path);
  if (rc != ERROR_SUCCESS) return rc;
  // A missing key returns ERROR_FILE_NOT_FOUND, with *result left null.
  rc = ReadTree([&](Json::Value& root) -> LONG {
    return FindKey(root, path) ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
  });
  if (rc != ERROR_SUCCESS) return rc;
  *result = Handles().Add(std::move(path));
  return ERROR_SUCCESS;
}

LSTATUS RegCloseKey(HKEY key) {
  return Handles().Remove(key) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

LSTATUS RegSetValueExW(HKEY key, LPCWSTR valueName, DWORD, DWORD type, const BYTE* data,
                       DWORD dataSize) {
  // A null sub-key makes the path the handle's own key.
  return RegSetKeyValueW(key, nullptr, valueName, type, data, dataSize);
}

LSTATUS RegQueryValueExW(HKEY key, LPCWSTR valueName, DWORD*, DWORD* type, BYTE* data,
                         DWORD* dataSize) {
  KeyPath path;
  const LONG rc = ResolvePath(key, {}, &path);
  if (rc != ERROR_SUCCESS) return rc;
  return ReadTree([&](Json::Value& root) -> LONG {
    Json::Value* node = FindKey(root, path);
    // A missing key here is the handle's own, hence ERROR_KEY_DELETED; RegGetValueW reports a
    // missing sub-key as ERROR_FILE_NOT_FOUND instead.
    if (!node) return ERROR_KEY_DELETED;
    // RRF_RT_ANY accepts both stored types.
    return LoadValue(*node, View(valueName), RRF_RT_ANY, type, data, dataSize);
  });
}

LSTATUS RegSetKeyValueW(HKEY key, LPCWSTR subKey, LPCWSTR valueName, DWORD type, const void* data,
                        DWORD dataSize) {
  KeyPath base;
  if (!Handles().Resolve(key, &base)) return ERROR_INVALID_HANDLE;
  KeyPath path;
  const LONG rc = ResolvePath(key, View(subKey), &path);
  if (rc != ERROR_SUCCESS) return rc;
  return WriteTree([&](Json::Value& root, bool& changed) -> LONG {
    if (!FindKey(root, base)) return ERROR_KEY_DELETED;
    Json::Value entry;
    // A refused type or size returns before changed is set, so nothing is saved.
    const LONG made = MakeEntry(type, static_cast<const BYTE*>(data), dataSize, &entry);
    if (made != ERROR_SUCCESS) return made;
    bool created = false;
    // A missing sub-key is created along the way.
    StoreEntry(CreateKey(root, path, &created), View(valueName), std::move(entry));
    // Every successful set rewrites the file, even when the value is unchanged.
    changed = true;
    return ERROR_SUCCESS;
  });
}

LSTATUS RegGetValueW(HKEY key, LPCWSTR subKey, LPCWSTR valueName, DWORD flags, DWORD* type,
                     void* data, DWORD* dataSize) {
  KeyPath path;
  const LONG rc = ResolvePath(key, View(subKey), &path);
  if (rc != ERROR_SUCCESS) return rc;
  return ReadTree([&](Json::Value& root) -> LONG {
    Json::Value* node = FindKey(root, path);
    if (!node) return ERROR_FILE_NOT_FOUND;
    return LoadValue(*node, View(valueName), flags, type, data, dataSize);
  });
}

LSTATUS RegDeleteValueW(HKEY key, LPCWSTR valueName) {
  KeyPath path;
  const LONG rc = ResolvePath(key, {}, &path);
  if (rc != ERROR_SUCCESS) return rc;
  return WriteTree([&](Json::Value& root, bool& changed) -> LONG {
    Json::Value* node = FindKey(root, path);
    if (!node) return ERROR_KEY_DELETED;
    Json::Value* values = Member(*node, "values");
    if (!values) return ERROR_FILE_NOT_FOUND;
    const std::vector<std::string> names = values->getMemberNames();
    // The value name matches without regard to ASCII case.
    const std::string* found = FindName(names, kyplat::Utf16ToUtf8(View(valueName)));
    if (!found) return ERROR_FILE_NOT_FOUND;
    values->removeMember(*found);
    changed = true;
    return ERROR_SUCCESS;
  });
}

LSTATUS RegDeleteKeyW(HKEY key, LPCWSTR subKey) {
  // A handle cannot delete its own key this way; the sub-key must name at least one segment.
  if (View(subKey).empty()) return ERROR_INVALID_PARAMETER;
  KeyPath path;
  const LONG rc = ResolvePath(key, View(subKey), &path);
  if (rc != ERROR_SUCCESS) return rc;
  return WriteTree([&](Json::Value& root, bool& changed) -> LONG {
    Json::Value* node = FindKey(root, path);
    if (!node) return ERROR_FILE_NOT_FOUND;
    // A key with sub-keys is refused; RegDeleteTreeW removes those.
    if (HasSubKeys(*node)) return ERROR_ACCESS_DENIED;
    changed = RemoveKey(root, path);
    return ERROR_SUCCESS;
  });
}

LSTATUS RegDeleteTreeW(HKEY key, LPCWSTR subKey) {
  KeyPath path;
  const LONG rc = ResolvePath(key, View(subKey), &path);
  if (rc != ERROR_SUCCESS) return rc;
  return WriteTree([&](Json::Value& root, bool& changed) -> LONG {
    Json::Value* node = FindKey(root, path);
    // With no sub-key, the missing key is the handle's own, hence ERROR_KEY_DELETED.
    if (!node) return View(subKey).empty() ? ERROR_KEY_DELETED : ERROR_FILE_NOT_FOUND;
    if (!View(subKey).empty()) {
      changed = RemoveKey(root, path);
    } else {
      // An empty sub-key clears the key's sub-keys and values but keeps the key, so the handle
      // stays valid.
      node->removeMember("keys");
      node->removeMember("values");
      changed = true;
    }
    return ERROR_SUCCESS;
  });
}

// ---- the short forms ------------------------------------------------------------------------

namespace kycom {

// This takes priority over the environment for every later call, and an empty path restores the
// default.
void SetRegistryFile(const std::string& path) {
  std::lock_guard lock(g_fileMutex);
  g_fileOverride = path;
}

std::string RegistryFile() {
  {
    std::lock_guard lock(g_fileMutex);
    if (!g_fileOverride.empty()) return g_fileOverride;
  }
  // The order is SetRegistryFile, then KYVIDEO_REGISTRY, then registry.json under XDG_CONFIG_HOME
  // when that path is absolute, then under HOME's .config folder, or under the current folder when
  // HOME is unset.
  if (const char* path = std::getenv("KYVIDEO_REGISTRY"); path && *path) return path;
  if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && *config == '/') {
    return std::string(config) + "/kyvideo/registry.json";
  }
  const char* home = std::getenv("HOME");
  return std::string(home && *home ? home : ".") + "/.config/kyvideo/registry.json";
}

LSTATUS RegSetString(HKEY key, std::u16string_view subKey, std::u16string_view valueName,
                     std::u16string_view value) {
  const std::u16string sub(subKey), name(valueName), text(value);
  // The size includes the NUL, which MakeEntry strips again.
  return RegSetKeyValueW(key, sub.c_str(), name.c_str(), REG_SZ, text.c_str(),
                         static_cast<DWORD>((text.size() + 1) * sizeof(char16_t)));
}

LSTATUS RegSetDword(HKEY key, std::u16string_view subKey, std::u16string_view valueName,
                    DWORD value) {
  const std::u16string sub(subKey), name(valueName);
  return RegSetKeyValueW(key, sub.c_str(), name.c_str(), REG_DWORD, &value, sizeof value);
}

LSTATUS RegGetString(HKEY key, std::u16string_view subKey, std::u16string_view valueName,
                     std::u16string* value) {
  const std::u16string sub(subKey), name(valueName);
  // Read size and text in one go: a second call could see a newer file.
  std::u16string buffer(256, u'\0');
  while (true) {
    DWORD size = static_cast<DWORD>(buffer.size() * sizeof(char16_t));
    const LONG rc =
        RegGetValueW(key, sub.c_str(), name.c_str(), RRF_RT_REG_SZ, nullptr, buffer.data(), &size);
    if (rc == ERROR_MORE_DATA) {
      // size is the needed byte count; one unit of slack is added before retrying, and the loop
      // repeats if the value grew again in between.
      buffer.assign(size / sizeof(char16_t) + 1, u'\0');
      continue;
    }
    if (rc != ERROR_SUCCESS) return rc;
    // size counts the NUL: "abc" gives 8 bytes, which is 4 units, and 3 characters are kept.
    if (value) value->assign(buffer.data(), size / sizeof(char16_t) - 1);
    return ERROR_SUCCESS;
  }
}

LSTATUS RegGetDword(HKEY key, std::u16string_view subKey, std::u16string_view valueName,
                    DWORD* value) {
  const std::u16string sub(subKey), name(valueName);
  DWORD data = 0;
  DWORD size = sizeof data;
  // A REG_SZ value fails here with ERROR_UNSUPPORTED_TYPE and leaves *value unchanged.
  const LONG rc =
      RegGetValueW(key, sub.c_str(), name.c_str(), RRF_RT_REG_DWORD, nullptr, &data, &size);
  if (rc == ERROR_SUCCESS && value) *value = data;
  return rc;
}

LSTATUS RegEnsureKey(HKEY key, std::u16string_view subKey) {
  const std::u16string sub(subKey);
  HKEY created = nullptr;
  const LONG rc = RegCreateKeyExW(key, sub.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE,
                                  nullptr, &created, nullptr);
  // The handle is closed at once; only the key's creation matters.
  if (rc == ERROR_SUCCESS) RegCloseKey(created);
  return rc;
}

bool RegKeyExists(HKEY key, std::u16string_view subKey) {
  const std::u16string sub(subKey);
  HKEY opened = nullptr;
  // Any failure counts as absent, including a bad handle or a failed read.
  if (RegOpenKeyExW(key, sub.c_str(), 0, KEY_READ, &opened) != ERROR_SUCCESS) return false;
  RegCloseKey(opened);
  return true;
}

LSTATUS RegSubKeyNames(HKEY key, std::u16string_view subKey, std::vector<std::u16string>* names) {
  KeyPath path;
  // subKey goes to ResolvePath unconverted, so an empty one lists the handle's own sub-keys.
  const LONG rc = ResolvePath(key, subKey, &path);
  if (rc != ERROR_SUCCESS) return rc;
  return ReadTree([&](Json::Value& root) -> LONG {
    Json::Value* node = FindKey(root, path);
    if (!node) return ERROR_FILE_NOT_FOUND;
    if (names) {
      // The list is cleared only when the key is found, and names keep the spelling stored in the
      // file.
      names->clear();
      if (Json::Value* keys = Member(*node, "keys")) {
        for (const std::string& name : keys->getMemberNames())
          names->push_back(kyplat::Utf8ToUtf16(name));
      }
    }
    return ERROR_SUCCESS;
  });
}

}  // namespace kycom
