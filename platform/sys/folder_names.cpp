#include "platform/sys/folder_names.h"

#include <dirent.h>
#include <fcntl.h>
#include <locale.h>
#include <pthread.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>
#include <wctype.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/sys/utf16.h"

namespace kyplat {
namespace {

// Folders kept at once, and names kept over all of them: a folder beyond
// that is read at each look instead of filling memory.
constexpr size_t kMaxFolders = 16;
constexpr size_t kMaxKeptNames = size_t{1} << 20;
constexpr uint32_t kNoticeMask =
    IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_ONLYDIR;

bool IsSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDFFF; }

locale_t CaseLocale() {
  // Never freed: lookups may run while the process ends.
  static const locale_t locale = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t{});
  return locale;
}

// Windows compares names by upper-casing each UTF-16 unit: characters beyond
// the first plane keep their case.
char16_t Upper(char16_t c) {
  if (c < 0x80) return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 0x20) : c;
  const locale_t locale = CaseLocale();
  if (IsSurrogate(c) || locale == locale_t{}) return c;
  const wint_t upper = ::towupper_l(static_cast<wint_t>(c), locale);
  return upper <= 0xFFFF && !IsSurrogate(upper) ? static_cast<char16_t>(upper) : c;
}

// The name's UTF-16 units, upper-cased; false for a name that is not UTF-8,
// which no Windows path can give.
bool UpperKey(std::string_view name, std::u16string* key) {
  if (!Utf8ToUtf16Exactly(name, key)) return false;
  for (char16_t& c : *key) c = Upper(c);
  return true;
}

uint32_t HashOf(const std::u16string& key) {
  return static_cast<uint32_t>(std::hash<std::u16string_view>{}(key));
}

bool IsPartName(std::string_view name) {
  return name.size() > kPartSuffix.size() &&
         name.compare(name.size() - kPartSuffix.size(), kPartSuffix.size(), kPartSuffix) == 0;
}

// The names of one folder, found by the hash of their upper-cased form: the
// names one after another in one block, and an open-addressing table of
// their hashes and places, so that a folder of many names costs no memory
// allocation per name.
class NameTable {
 public:
  size_t Size() const { return live_; }
  const std::set<std::string>& Parts() const { return parts_; }

  // A name the folder holds; known is false for names just read (each comes
  // once), true for a change, which may repeat what was read.
  void Add(std::string_view name, bool known, std::u16string* scratch) {
    if (!UpperKey(name, scratch)) return;
    const uint32_t hash = HashOf(*scratch);
    if (known && Locate(name, hash) != kNone) return;
    if ((used_ + 1) * 2 > slots_.size()) Grow();
    size_t at = hash & (slots_.size() - 1);
    while (slots_[at].place != kEmpty && slots_[at].place != kRemoved) {
      at = (at + 1) & (slots_.size() - 1);
    }
    if (slots_[at].place == kEmpty) ++used_;
    slots_[at] = {hash, static_cast<uint32_t>(names_.size())};
    names_.append(name);
    names_.push_back('\0');
    ++live_;
    if (IsPartName(name)) parts_.emplace(name);
  }

  void Remove(std::string_view name, std::u16string* scratch) {
    if (!UpperKey(name, scratch)) return;
    const size_t at = Locate(name, HashOf(*scratch));
    if (at == kNone) return;
    slots_[at].place = kRemoved;
    --live_;
    parts_.erase(std::string(name));
  }

  FolderEntry Find(std::string_view name) const {
    std::u16string wanted;
    if (!UpperKey(name, &wanted) || slots_.empty()) return {};
    const uint32_t hash = HashOf(wanted);
    FolderEntry found;
    std::u16string other;
    for (size_t at = hash & (slots_.size() - 1); slots_[at].place != kEmpty;
         at = (at + 1) & (slots_.size() - 1)) {
      if (slots_[at].place == kRemoved || slots_[at].hash != hash) continue;
      const std::string_view candidate = NameAt(slots_[at].place);
      if (!UpperKey(candidate, &other) || other != wanted) continue;
      // Of several, the first in byte order, so the same one is found each time.
      if (found.result != FolderLookup::kFound || candidate < found.name) {
        found.result = FolderLookup::kFound;
        found.name = std::string(candidate);
      }
    }
    return found;
  }

 private:
  static constexpr uint32_t kEmpty = UINT32_MAX;
  static constexpr uint32_t kRemoved = UINT32_MAX - 1;
  static constexpr size_t kNone = SIZE_MAX;
  struct Slot {
    uint32_t hash = 0;
    uint32_t place = kEmpty;  // where the name starts in names_
  };

  std::string_view NameAt(uint32_t place) const { return names_.c_str() + place; }

  size_t Locate(std::string_view name, uint32_t hash) const {
    if (slots_.empty()) return kNone;
    for (size_t at = hash & (slots_.size() - 1); slots_[at].place != kEmpty;
         at = (at + 1) & (slots_.size() - 1)) {
      if (slots_[at].place != kRemoved && slots_[at].hash == hash &&
          NameAt(slots_[at].place) == name) {
        return at;
      }
    }
    return kNone;
  }

  // Twice the room for the names still held; removed names leave the block.
  void Grow() {
    std::vector<Slot> old = std::move(slots_);
    std::string names = std::move(names_);
    size_t size = 64;
    while (size < (live_ + 1) * 4) size *= 2;
    slots_.assign(size, Slot{});
    names_.clear();
    names_.reserve(names.size());
    used_ = 0;
    for (const Slot& slot : old) {
      if (slot.place == kEmpty || slot.place == kRemoved) continue;
      size_t at = slot.hash & (size - 1);
      while (slots_[at].place != kEmpty) at = (at + 1) & (size - 1);
      slots_[at] = {slot.hash, static_cast<uint32_t>(names_.size())};
      names_.append(names.c_str() + slot.place);
      names_.push_back('\0');
      ++used_;
    }
  }

  std::string names_;
  std::vector<Slot> slots_;
  size_t used_ = 0;  // slots not empty, removed ones included
  size_t live_ = 0;
  std::set<std::string> parts_;
};

// Reads the names of an open folder; false when it cannot be read.
bool ReadNames(int folder, NameTable* table) {
  const int listing = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listing < 0) return false;
  DIR* dir = ::fdopendir(listing);
  if (!dir) {
    ::close(listing);
    return false;
  }
  std::u16string scratch;
  errno = 0;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name(entry->d_name);
    if (name != "." && name != "..") table->Add(name, false, &scratch);
    errno = 0;
  }
  const bool complete = errno == 0;
  ::closedir(dir);
  return complete;
}

struct FolderId {
  dev_t device = 0;
  ino_t inode = 0;
  bool operator==(const FolderId& other) const {
    return device == other.device && inode == other.inode;
  }
};

struct FolderIdHash {
  size_t operator()(const FolderId& id) const {
    return std::hash<uint64_t>{}(static_cast<uint64_t>(id.inode) * 31 + id.device);
  }
};

bool SameTime(const timespec& a, const timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

struct Change {
  bool added = false;
  std::string name;
};

struct Folder {
  FolderId id;
  int watch = -1;
  bool loading = true;
  std::vector<Change> pending;  // notices that came while it was read
  timespec checkedChange{};     // its change time when last found unchanged
  bool noticed = false;         // notices applied since then
  NameTable names;
  uint64_t lastUse = 0;
};

class FolderCache {
 public:
  static FolderCache& Get() {
    static FolderCache* cache = [] {
      auto* made = new FolderCache;  // lookups may run while the process ends
      // A child of fork() shares the parent's notices: it must not take
      // them, and starts with nothing kept.
      ::pthread_atfork([] { Get().lock_.lock(); }, [] { Get().lock_.unlock(); },
                       [] { Get().ForgetInChild(); });
      return made;
    }();
    return *cache;
  }

  // Runs `use` on the folder's names; false when they cannot be read.
  bool Use(int folder, const std::function<void(const NameTable&)>& use) {
    std::shared_ptr<Folder> loading;
    {
      std::lock_guard<std::mutex> guard(lock_);
      TakeNoticesLocked();
      struct stat st {};
      if (::fstat(folder, &st) != 0 || !S_ISDIR(st.st_mode)) return false;
      const FolderId id{st.st_dev, st.st_ino};
      auto it = folders_.find(id);
      if (it != folders_.end() && !it->second->loading) {
        Folder& kept = *it->second;
        if (StillKnownLocked(kept, st)) {
          kept.lastUse = ++uses_;
          use(kept.names);
          return true;
        }
        DropLocked(id);
        it = folders_.end();
      }
      // One reader keeps what it read; another one meanwhile reads for itself.
      if (it == folders_.end()) loading = StartLocked(folder, id, st);
    }
    NameTable table;
    const bool read = ReadNames(folder, &table);
    std::lock_guard<std::mutex> guard(lock_);
    if (loading) {
      TakeNoticesLocked();
      auto it = folders_.find(loading->id);
      const bool stillOurs = it != folders_.end() && it->second == loading;
      if (!read || !stillOurs) {
        if (stillOurs) DropLocked(loading->id);
        if (read) use(table);
        return read;
      }
      std::u16string scratch;
      for (Change& change : loading->pending) Apply(table, change, &scratch);
      loading->pending.clear();
      loading->names = std::move(table);
      loading->loading = false;
      keptNames_ += loading->names.Size();
      use(loading->names);
      TrimLocked(loading->id);
      return true;
    }
    if (read) use(table);
    return read;
  }

  void ForgetInChild() {
    if (notices_ >= 0) ::close(notices_);
    notices_ = -1;
    triedNotices_ = false;
    folders_.clear();
    byWatch_.clear();
    keptNames_ = 0;
    lock_.unlock();
  }

  void Forget() {
    std::lock_guard<std::mutex> guard(lock_);
    TakeNoticesLocked();
    while (!folders_.empty()) DropLocked(folders_.begin()->first);
  }

 private:
  // The notices were all taken before the look: a change time that moved
  // is explained by them, or the folder changed in a way they do not tell.
  bool StillKnownLocked(Folder& kept, const struct stat& st) {
    if (SameTime(st.st_ctim, kept.checkedChange)) {
      kept.noticed = false;
      return true;
    }
    if (!kept.noticed) return false;
    kept.checkedChange = st.st_ctim;
    kept.noticed = false;
    return true;
  }

  // A folder about to be read, kept only when its changes can be followed.
  std::shared_ptr<Folder> StartLocked(int folder, const FolderId& id, const struct stat& st) {
    if (!NoticesLocked()) return nullptr;
    const std::string self = "/proc/self/fd/" + std::to_string(folder);
    const int watch = ::inotify_add_watch(notices_, self.c_str(), kNoticeMask);
    if (watch < 0) return nullptr;
    auto entry = std::make_shared<Folder>();
    entry->id = id;
    entry->watch = watch;
    entry->checkedChange = st.st_ctim;
    entry->lastUse = ++uses_;
    byWatch_[watch] = entry;
    folders_[id] = entry;
    return entry;
  }

  bool NoticesLocked() {
    if (!triedNotices_) {
      triedNotices_ = true;
      notices_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    }
    return notices_ >= 0;
  }

  static void Apply(NameTable& names, const Change& change, std::u16string* scratch) {
    if (change.added) {
      names.Add(change.name, true, scratch);
    } else {
      names.Remove(change.name, scratch);
    }
  }

  void TakeNoticesLocked() {
    if (notices_ < 0) return;
    alignas(inotify_event) char buffer[16384];
    std::u16string scratch;
    for (;;) {
      const ssize_t n = ::read(notices_, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return;
      for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(inotify_event)) <= n;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        TakeNoticeLocked(*event, &scratch);
      }
    }
  }

  void TakeNoticeLocked(const inotify_event& event, std::u16string* scratch) {
    if (event.mask & IN_Q_OVERFLOW) {
      // Changes were lost: every folder is read again.
      while (!folders_.empty()) DropLocked(folders_.begin()->first);
      return;
    }
    auto it = byWatch_.find(event.wd);
    if (it == byWatch_.end()) return;
    const std::shared_ptr<Folder> folder = it->second;
    if (event.mask & (IN_IGNORED | IN_DELETE_SELF | IN_UNMOUNT)) {
      DropLocked(folder->id);
      return;
    }
    if (event.len == 0) return;
    Change change;
    change.added = (event.mask & (IN_CREATE | IN_MOVED_TO)) != 0;
    change.name.assign(event.name, ::strnlen(event.name, event.len));
    folder->noticed = true;
    if (folder->loading) {
      folder->pending.push_back(std::move(change));
      return;
    }
    const size_t before = folder->names.Size();
    Apply(folder->names, change, scratch);
    keptNames_ = keptNames_ - before + folder->names.Size();
  }

  void DropLocked(FolderId id) {
    auto it = folders_.find(id);
    if (it == folders_.end()) return;
    Folder& folder = *it->second;
    if (folder.watch >= 0) {
      ::inotify_rm_watch(notices_, folder.watch);
      byWatch_.erase(folder.watch);
    }
    if (!folder.loading) keptNames_ -= folder.names.Size();
    folders_.erase(it);
  }

  // The least used folders go while too many are kept, the one just read
  // last of all.
  void TrimLocked(FolderId justRead) {
    while (folders_.size() > kMaxFolders || keptNames_ > kMaxKeptNames) {
      const Folder* oldest = nullptr;
      for (const auto& [id, folder] : folders_) {
        if (folder->loading || id == justRead) continue;
        if (!oldest || folder->lastUse < oldest->lastUse) oldest = folder.get();
      }
      if (!oldest) {
        if (keptNames_ > kMaxKeptNames) DropLocked(justRead);
        return;
      }
      DropLocked(oldest->id);
    }
  }

  std::mutex lock_;
  bool triedNotices_ = false;
  int notices_ = -1;
  std::unordered_map<FolderId, std::shared_ptr<Folder>, FolderIdHash> folders_;
  std::unordered_map<int, std::shared_ptr<Folder>> byWatch_;
  uint64_t uses_ = 0;
  size_t keptNames_ = 0;
};

}  // namespace

FolderEntry FindNameAnyCase(int folder, std::string_view name) {
  FolderEntry found;
  const bool read =
      FolderCache::Get().Use(folder, [&](const NameTable& names) { found = names.Find(name); });
  if (!read) found.result = FolderLookup::kUnreadable;
  return found;
}

bool PartNames(int folder, std::vector<std::string>* names) {
  names->clear();
  return FolderCache::Get().Use(folder, [&](const NameTable& table) {
    names->assign(table.Parts().begin(), table.Parts().end());
  });
}

void ForgetFolderNames() { FolderCache::Get().Forget(); }

}  // namespace kyplat
