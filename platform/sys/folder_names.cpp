#include "platform/sys/folder_names.h"

#include <dirent.h>
#include <fcntl.h>
#include <locale.h>
#include <pthread.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <time.h>
#include <unistd.h>
#include <wctype.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/sys/diag_log.h"
#include "platform/sys/utf16.h"

namespace kyplat {
namespace {

// Folders kept at once, and names kept over all of them: beyond that the
// least used go, never the one in use, whatever its size.
constexpr size_t kMaxFolders = 16;
constexpr size_t kDefaultMaxKeptNames = size_t{1} << 20;
constexpr long kNanosPerSecond = 1000000000;
// A look at one spelling of a name costs the kernel about what reading this
// many bytes of a folder's entries costs: a folder whose names nothing keeps
// true is not read for a name of fewer spellings than its size warrants.
constexpr off_t kFolderBytesPerLook = 256;
// The folders used last that stay kept whatever their size (a snapshot's
// folder and a recording's, used in turn).
constexpr size_t kAlwaysKept = 2;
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

// Every UTF-16 unit, grouped by its upper-cased form: the units Windows
// takes for one another in names ("i", "I" and the dotless "\u0131" are one).
class CaseGroups {
 public:
  static const CaseGroups& Get() {
    static const CaseGroups* groups = new CaseGroups;  // lookups may run while the process ends
    return *groups;
  }

  // The units that upper-case as c does, c among them.
  std::u16string_view Of(char16_t c) const {
    const uint32_t group = groupOf_[c];
    return std::u16string_view(units_).substr(starts_[group], starts_[group + 1] - starts_[group]);
  }

 private:
  CaseGroups() {
    std::vector<char16_t> upper(0x10000);
    for (uint32_t c = 0; c < 0x10000; ++c) upper[c] = Upper(static_cast<char16_t>(c));
    // Units in the order of their upper-cased form, so that a group is a run.
    std::vector<char16_t> order(0x10000);
    for (uint32_t c = 0; c < 0x10000; ++c) order[c] = static_cast<char16_t>(c);
    std::stable_sort(order.begin(), order.end(),
                     [&](char16_t a, char16_t b) { return upper[a] < upper[b]; });
    groupOf_.resize(0x10000);
    units_.reserve(0x10000);
    for (uint32_t i = 0; i < 0x10000; ++i) {
      if (i == 0 || upper[order[i]] != upper[order[i - 1]]) {
        starts_.push_back(static_cast<uint32_t>(units_.size()));
      }
      groupOf_[order[i]] = static_cast<uint32_t>(starts_.size() - 1);
      units_.push_back(order[i]);
    }
    starts_.push_back(static_cast<uint32_t>(units_.size()));
  }

  std::vector<uint32_t> groupOf_;
  std::vector<uint32_t> starts_;
  std::u16string units_;
};

// The spellings Windows takes for a name, at most `limit` of them; none
// when it has more (or is not UTF-8, which no Windows path can give).
std::vector<std::string> SpellingsOf(std::string_view name, size_t limit) {
  std::u16string units;
  if (!Utf8ToUtf16Exactly(name, &units)) return {};
  const CaseGroups& groups = CaseGroups::Get();
  size_t count = 1;
  for (char16_t c : units) {
    // A unit of a pair beyond the first plane keeps its case.
    const size_t choices = IsSurrogate(c) ? 1 : groups.Of(c).size();
    if (count > limit / choices) return {};
    count *= choices;
  }
  std::vector<std::string> spellings;
  spellings.reserve(count);
  std::vector<size_t> at(units.size(), 0);
  std::u16string spelling = units;
  for (;;) {
    for (size_t i = 0; i < units.size(); ++i) {
      if (!IsSurrogate(units[i])) spelling[i] = groups.Of(units[i])[at[i]];
    }
    spellings.push_back(Utf16ToUtf8(spelling));
    size_t i = 0;
    for (; i < units.size(); ++i) {
      if (IsSurrogate(units[i]) || ++at[i] == groups.Of(units[i]).size()) {
        at[i] = 0;
        continue;
      }
      break;
    }
    if (i == units.size()) return spellings;
  }
}

// The entry for a name found by a look at each of its spellings, as a read
// of the folder would find it: of several, the first in byte order.
bool LookAtSpellings(int folder, const std::vector<std::string>& spellings, FolderEntry* found) {
  *found = {};
  for (const std::string& spelling : spellings) {
    struct stat st {};
    if (::fstatat(folder, spelling.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
      if (found->result != FolderLookup::kFound || spelling < found->name) {
        found->result = FolderLookup::kFound;
        found->name = spelling;
      }
    } else if (errno != ENOENT && errno != ENAMETOOLONG) {
      return false;
    }
  }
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
  // False when the table cannot hold it: its names would pass the 4 GiB
  // its places count in.
  bool Add(std::string_view name, bool known, std::u16string* scratch) {
    if (!UpperKey(name, scratch)) return true;
    const uint32_t hash = HashOf(*scratch);
    if (known && Locate(name, hash) != kNone) return true;
    if (names_.size() + name.size() + 1 > kRemoved) return false;
    if ((used_ + 1) * 4 > slots_.size() * 3) Grow();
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
    return true;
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
    while (size < (live_ + 1) * 2) size *= 2;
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
  bool held = true;
  errno = 0;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name(entry->d_name);
    if (name != "." && name != "..") held = table->Add(name, false, &scratch) && held;
    errno = 0;
  }
  const bool complete = errno == 0 && held;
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

// What vouches for the kept names of a file system's folders.
enum class Guard {
  // The kernel's change notices: every change of such a folder passes
  // through this machine's kernel, which tells it (local file systems).
  kNotices,
  // The folder's change time alone: changes may pass the notices by (an
  // overlay's layers below), but each moves the folder's change time.
  kChangeTime,
  // Nothing: changes may come from elsewhere and the change time this
  // machine sees may lag behind (network and FUSE file systems, and any
  // file system not known here). The folder is read at each look.
  kNone,
};

struct FileSystem {
  Guard guard = Guard::kNone;
  // How far apart two changes must lie for the change time to tell them
  // apart: a folder read within that time of its last change may change
  // again without its change time moving.
  long tickNanos = 100'000'000;
};

FileSystem FileSystemOf(int folder) {
  struct statfs fs {};
  if (::fstatfs(folder, &fs) != 0) return {};
  switch (static_cast<unsigned long>(fs.f_type)) {
    case 0xEF53:      // ext2, ext3, ext4
    case 0x58465342:  // xfs
    case 0x9123683E:  // btrfs
    case 0x01021994:  // tmpfs
    case 0x858458F6:  // ramfs
    case 0xF2F52010:  // f2fs
    case 0xCA451A4E:  // bcachefs
    case 0x2FC12FC1:  // zfs
    case 0x3153464A:  // jfs
    case 0x52654973:  // reiserfs
    case 0x7366746E:  // ntfs3
    case 0x5346544E:  // ntfs
    case 0x482B:      // hfsplus
    case 0x15013346:  // udf
      return {Guard::kNotices};
    case 0x4D44:      // FAT: times in steps of two seconds
    case 0x2011BAB0:  // exFAT
      return {Guard::kNotices, 2 * kNanosPerSecond};
    case 0x794C7630:  // overlay
      return {Guard::kChangeTime};
    default:
      return {};
  }
}

// Whether a change time lies at least a tick in the past.
bool Settled(const timespec& change, long tickNanos) {
  timespec now{};
  if (::clock_gettime(CLOCK_REALTIME, &now) != 0) return false;
  const long double past = static_cast<long double>(now.tv_sec - change.tv_sec) * kNanosPerSecond +
                           static_cast<long double>(now.tv_nsec - change.tv_nsec);
  return past >= tickNanos;
}

// What a caller did in place of a read of a folder's names.
enum class Instead {
  kRead,      // nothing: the folder is read
  kAnswered,  // it answered without them
  kFailed,    // it could not answer: the folder cannot be looked at
};

struct Change {
  bool added = false;
  std::string name;
};

struct Folder {
  FolderId id;
  // Its notices; -1 when its change time alone vouches for its names.
  int watch = -1;
  bool loading = true;
  std::vector<Change> pending;  // notices that came while it was read
  timespec checkedChange{};     // its change time when last found unchanged
  bool noticed = false;         // notices applied since then
  NameTable names;
  uint64_t lastUse = 0;
};

std::atomic<uint64_t> g_reads{0};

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

  // Runs `use` on the folder's names; false when they cannot be read. When
  // nothing keeps them true until the next look, `instead`, given the
  // folder's size in bytes, may answer in place of a read.
  bool Use(int folder, const std::function<void(const NameTable&)>& use,
           const std::function<Instead(off_t)>& instead = {}) {
    // The folder is looked at without the lock: one that does not answer (a
    // network mount gone) holds up its own lookups, not every drive's.
    struct stat st {};
    if (::fstat(folder, &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    const FolderId id{st.st_dev, st.st_ino};
    std::optional<FileSystem> fs;
    std::shared_ptr<Folder> loading;
    off_t bytes = st.st_size;
    bool noticed = false;
    for (;;) {
      std::unique_lock<std::mutex> guard(lock_);
      // After the look at the folder: the notices of every change its
      // change time shows are taken.
      TakeNoticesLocked();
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
      if (it == folders_.end() && !fs) {
        // Its file system, looked at without the lock too; then all again.
        guard.unlock();
        fs = FileSystemOf(folder);
        continue;
      }
      // One reader keeps what it read; another one meanwhile reads for itself.
      if (it == folders_.end()) loading = StartLocked(folder, id, st, *fs);
      // A folder dropped for room is not read again where a look at each
      // spelling does.
      noticed =
          loading && loading->watch >= 0 &&
          std::find(droppedForRoom_.begin(), droppedForRoom_.end(), id) == droppedForRoom_.end();
      break;
    }
    // Names no notice keeps true would be read again after any change (and a
    // folder dropped for room after each other one read): `instead` may do
    // with less.
    const Instead answered = !noticed && instead ? instead(bytes) : Instead::kRead;
    if (answered != Instead::kRead) {
      std::lock_guard<std::mutex> guard(lock_);
      auto it = loading ? folders_.find(loading->id) : folders_.end();
      if (it != folders_.end() && it->second == loading) DropLocked(loading->id);
      return answered == Instead::kAnswered;
    }
    NameTable table;
    const bool read = ReadNames(folder, &table);
    g_reads.fetch_add(1, std::memory_order_relaxed);
    std::lock_guard<std::mutex> guard(lock_);
    if (loading) {
      TakeNoticesLocked();
      auto it = folders_.find(loading->id);
      const bool stillOurs = it != folders_.end() && it->second == loading;
      std::u16string scratch;
      bool applied = true;
      for (Change& change : loading->pending) applied = Apply(table, change, &scratch) && applied;
      if (!read || !stillOurs || !applied) {
        if (stillOurs) DropLocked(loading->id);
        if (read && applied) use(table);
        return read && applied;
      }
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
    noNotices_ = noWatches_ = false;
    folders_.clear();
    byWatch_.clear();
    droppedForRoom_.clear();
    keptNames_ = 0;
    lock_.unlock();
  }

  void SetKeptNamesLimit(size_t names) {
    std::lock_guard<std::mutex> guard(lock_);
    maxKeptNames_ = names == 0 ? kDefaultMaxKeptNames : names;
  }

  void Forget() {
    std::lock_guard<std::mutex> guard(lock_);
    TakeNoticesLocked();
    while (!folders_.empty()) DropLocked(folders_.begin()->first);
    droppedForRoom_.clear();
  }

 private:
  bool StillKnownLocked(Folder& kept, const struct stat& st) {
    if (SameTime(st.st_ctim, kept.checkedChange)) {
      kept.noticed = false;
      return true;
    }
    // The notices were all taken after the look: a change time that moved
    // is explained by them, or the folder changed in a way they do not
    // tell. Without notices nothing explains it.
    if (kept.watch < 0 || !kept.noticed) return false;
    kept.checkedChange = st.st_ctim;
    kept.noticed = false;
    return true;
  }

  // A folder about to be read, kept only when something vouches for its
  // names until the next look: the kernel's notices of its changes, or its
  // change time where that tells every change.
  std::shared_ptr<Folder> StartLocked(int folder, const FolderId& id, const struct stat& st,
                                      const FileSystem& fs) {
    if (fs.guard == Guard::kNone) return nullptr;
    auto entry = std::make_shared<Folder>();
    entry->id = id;
    entry->checkedChange = st.st_ctim;
    if (fs.guard == Guard::kNotices && NoticesLocked()) entry->watch = WatchLocked(folder);
    // The change time vouches only for what it can tell apart: a change
    // within a tick of the last one may leave it as it was.
    if (entry->watch < 0 && !Settled(st.st_ctim, fs.tickNanos)) return nullptr;
    entry->lastUse = ++uses_;
    if (entry->watch >= 0) byWatch_[entry->watch] = entry;
    folders_[id] = entry;
    return entry;
  }

  // The notices, set up again at each try once they could not be (another
  // program may have freed what the user may hold): each folder read costs
  // more than a try.
  bool NoticesLocked() {
    if (notices_ >= 0) return true;
    notices_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (notices_ < 0) {
      if (!std::exchange(noNotices_, true)) {
        KY_LOG(kWarn, "folder names",
               "no change notices (inotify: %s): folders are looked at again after each change",
               std::strerror(errno));
      }
      return false;
    }
    if (std::exchange(noNotices_, false)) KY_LOG(kInfo, "folder names", "change notices again");
    return true;
  }

  int WatchLocked(int folder) {
    const std::string self = "/proc/self/fd/" + std::to_string(folder);
    const int watch = ::inotify_add_watch(notices_, self.c_str(), kNoticeMask);
    if (watch < 0) {
      if (!std::exchange(noWatches_, true)) {
        KY_LOG(kWarn, "folder names",
               "a folder without change notices (inotify watch: %s): it is looked at again after "
               "each change",
               std::strerror(errno));
      }
      return -1;
    }
    if (std::exchange(noWatches_, false)) {
      KY_LOG(kInfo, "folder names", "change notices for every folder again");
    }
    return watch;
  }

  // False when the names can no longer be held.
  static bool Apply(NameTable& names, const Change& change, std::u16string* scratch) {
    if (change.added) return names.Add(change.name, true, scratch);
    names.Remove(change.name, scratch);
    return true;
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
    if (!Apply(folder->names, change, scratch)) {
      DropLocked(folder->id);
      return;
    }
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

  // The least used folders go while too many folders or names are kept; the
  // one just read and the others used last stay, whatever their size.
  void TrimLocked(FolderId justRead) {
    while (folders_.size() > kMaxFolders || keptNames_ > maxKeptNames_) {
      std::vector<const Folder*> others;
      for (const auto& [id, folder] : folders_) {
        if (!folder->loading && !(id == justRead)) others.push_back(folder.get());
      }
      std::sort(others.begin(), others.end(),
                [](const Folder* a, const Folder* b) { return a->lastUse > b->lastUse; });
      if (others.size() < kAlwaysKept) return;
      const FolderId dropped = others.back()->id;
      DropLocked(dropped);
      droppedForRoom_.push_back(dropped);
      if (droppedForRoom_.size() > kMaxFolders) droppedForRoom_.pop_front();
    }
  }

  std::mutex lock_;
  int notices_ = -1;
  bool noNotices_ = false;  // said in the log: notices could not be set up
  bool noWatches_ = false;  // said in the log: a folder could not be watched
  std::unordered_map<FolderId, std::shared_ptr<Folder>, FolderIdHash> folders_;
  std::unordered_map<int, std::shared_ptr<Folder>> byWatch_;
  uint64_t uses_ = 0;
  size_t keptNames_ = 0;
  size_t maxKeptNames_ = kDefaultMaxKeptNames;
  std::deque<FolderId> droppedForRoom_;  // the last folders dropped to keep others
};

}  // namespace

FolderEntry FindNameAnyCase(int folder, std::string_view name) {
  FolderEntry found;
  const bool read = FolderCache::Get().Use(
      folder, [&](const NameTable& names) { found = names.Find(name); },
      [&](off_t folderBytes) {
        // A look at each spelling, where they cost less than reading the folder.
        const size_t worth =
            folderBytes > 0 ? static_cast<size_t>(folderBytes / kFolderBytesPerLook) : 0;
        const std::vector<std::string> spellings = SpellingsOf(name, worth);
        if (spellings.empty()) return Instead::kRead;
        return LookAtSpellings(folder, spellings, &found) ? Instead::kAnswered : Instead::kFailed;
      });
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

void SetKeptFolderNamesLimit(size_t names) { FolderCache::Get().SetKeptNamesLimit(names); }

uint64_t FolderNameReads() { return g_reads.load(std::memory_order_relaxed); }

}  // namespace kyplat
