// The names of a folder as Windows compares them (each UTF-16 unit
// upper-cased), for the lookups of the path rule that the exact spelling
// does not answer: whether a name exists under another case, and which.
//
// A folder is read once and its names kept while something vouches for
// them; it is known by its device and inode. On a local file system every
// change passes through this machine's kernel, whose change notices
// (inotify) are taken one by one, so that making a file in a full folder
// never reads the folder again; a change time that moved without a notice
// has it read again. Where changes may pass the notices by, the notices
// vouch for nothing: on an overlay the folder's change time alone does (the
// names are kept while it stays as it was, and only when it was read at
// least a tick after the folder's last change), and on network, FUSE and
// other file systems nothing does, so the folder is read at each look.
// Without notices (the user's inotify instances or watches all taken by
// other programs, which is said once in the diagnostic log) a local folder
// is guarded by its change time alone too, and the notices are tried again
// whenever a folder is looked at. Where a read would not be kept true by
// notices, a large folder is not read for a name of few spellings (a
// snapshot's has a few dozen): each spelling is looked at instead, a few
// milliseconds at most whatever the folder's size. There is no size beyond which a
// folder is not kept: the least used others go first, never the two used
// last, and a large folder dropped so is looked at by spelling from then on.
// Only names are kept: whatever is found is opened afterwards and judged on
// its opened descriptor, so a cache can never make a link swapped in count
// as inside.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kyplat {

// What the window layer's writers append to a file's name while they write
// it (a download's "<name>.part"); kept apart so that such files left by a
// writer that died can be found without a look at every name.
inline constexpr std::string_view kPartSuffix = ".part";

enum class FolderLookup {
  kFound,
  kAbsent,
  kUnreadable,  // the folder's names cannot be read: whether it is there is unknown
};

struct FolderEntry {
  FolderLookup result = FolderLookup::kAbsent;
  std::string name;  // kFound: the entry's own name
};

// The entry of an open folder (any descriptor of it, O_PATH too) whose name
// equals `name` once both are upper-cased the Windows way; of several, the
// first in byte order. Names that are not UTF-8 match nothing.
FolderEntry FindNameAnyCase(int folder, std::string_view name);

// The names of an open folder that end in kPartSuffix; false when the folder
// cannot be read.
bool PartNames(int folder, std::vector<std::string>* names);

// Drops every folder's names: the next look reads the folder again.
void ForgetFolderNames();

// How many names are kept over all folders before the least used go (for
// tests; 0: the default, about a million).
void SetKeptFolderNamesLimit(size_t names);

// How many times a folder's names were read whole, for tests and benchmarks.
uint64_t FolderNameReads();

}  // namespace kyplat
