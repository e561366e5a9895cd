// The names of a folder as Windows compares them (each UTF-16 unit
// upper-cased), for the lookups of the path rule that the exact spelling
// does not answer: whether a name exists under another case, and which.
//
// A folder is read once and its names kept while it does not change: it is
// known by its device and inode, and its change time says whether it
// changed. Changes made while its names are kept (by this process or any
// other on this machine) are taken from the kernel's change notices one by
// one, so that making a file in a full folder never reads the folder again.
// A change the notices do not tell (another machine's, on a network folder)
// shows in the change time and has the folder read again. Only names are
// kept: whatever is found is opened afterwards and judged on its opened
// descriptor, so a cache can never make a link swapped in count as inside.
#pragma once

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

}  // namespace kyplat
