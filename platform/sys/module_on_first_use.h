// A module of this build that sits beside the library or program needing it
// and is loaded only when first needed (dlopen), so that a process that never
// needs it maps none of what the module links. Loaded once and never closed:
// what it made may live until exit. Thread safe.
#pragma once

#include <functional>
#include <mutex>
#include <string>

namespace kyplat {

// The folder of the library or program whose code holds `address` (no
// slash at the end); empty when unknown.
std::string FolderOfCode(const void* address);

class ModuleOnFirstUse {
 public:
  // Turns the module's entry (the address of its exported symbol) into what
  // its users get; null, with the reason in *error, refuses the module (one
  // from another build, say).
  using Accept =
      std::function<const void*(void* entry, const std::string& path, std::string* error)>;
  // Told once for each load that failed, with the reason.
  using Refused = std::function<void(const std::string& error)>;

  // The module `fileName` in the folder of the code at `besideCodeAt`, and
  // the symbol `entryName` it exports.
  ModuleOnFirstUse(const void* besideCodeAt, std::string fileName, std::string entryName,
                   Accept accept, Refused refused = {});
  ModuleOnFirstUse(const ModuleOnFirstUse&) = delete;
  ModuleOnFirstUse& operator=(const ModuleOnFirstUse&) = delete;

  // What Accept made of the entry, loading the module on the first call;
  // null when it cannot be loaded, and at once on later calls.
  const void* Get();
  // Why Get answered null.
  std::string Error();
  // Loads the module at path (a file of this machine) from now on; empty:
  // the one beside the code again. The next Get loads it anew (and tells
  // Refused again when that fails); what was loaded before stays valid.
  void SetPath(const std::string& path);

 private:
  const void* const besideCodeAt_;
  const std::string fileName_;
  const std::string entryName_;
  const Accept accept_;
  const Refused refused_;

  std::mutex mu_;
  std::string path_;  // empty: beside the code
  bool tried_ = false;
  const void* value_ = nullptr;
  std::string error_;
};

}  // namespace kyplat
