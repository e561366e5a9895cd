/*
 * Loads a module that sits beside the code needing it, on first use and under one mutex. Get tries
 * once: it takes the path set by SetPath, or else the folder FolderOfCode finds plus fileName,
 * then dlopens it, looks up the entry and lets Accept turn it into the value. Any failure's reason
 * goes into error_ and to Refused. SetPath clears that state, so the next Get tries again.
 */
#include "platform/sys/module_on_first_use.h"

#include <dlfcn.h>
#include <limits.h>
#include <link.h>
#include <unistd.h>

#include <utility>

namespace kyplat {

std::string FolderOfCode(const void* address) {
  Dl_info info{};
  link_map* map = nullptr;
  // RTLD_DL_LINKMAP hands back the link_map of the object holding the address; an empty l_name
  // means the main program.
  if (!dladdr1(address, &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) || !map) return {};
  std::string file;
  if (map->l_name && *map->l_name) {
    file = map->l_name;
  } else {
    // The program itself, which the loader names by how it was started.
    char self[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self);
    // A result that fills the buffer may be cut short, so the folder counts as unknown.
    if (n <= 0 || n == static_cast<ssize_t>(sizeof self)) return {};
    file.assign(self, static_cast<std::size_t>(n));
  }
  const std::size_t slash = file.find_last_of('/');
  // "/opt/a/lib.so" gives "/opt/a"; a bare "lib.so" gives ".".
  return slash == std::string::npos ? std::string(".") : file.substr(0, slash);
}

ModuleOnFirstUse::ModuleOnFirstUse(const void* besideCodeAt, std::string fileName,
                                   std::string entryName, Accept accept, Refused refused)
    : besideCodeAt_(besideCodeAt),
      fileName_(std::move(fileName)),
      entryName_(std::move(entryName)),
      accept_(std::move(accept)),
      refused_(std::move(refused)) {}

const void* ModuleOnFirstUse::Get() {
  std::lock_guard lock(mu_);
  // Once tried, a null answer sticks until SetPath, so each failed load calls Refused only once.
  if (tried_) return value_;
  tried_ = true;
  error_.clear();
  std::string path = path_;
  if (path.empty()) {
    const std::string folder = FolderOfCode(besideCodeAt_);
    if (folder.empty())
      error_ = "the folder of " + fileName_ + " is unknown";
    else
      path = folder + "/" + fileName_;
  }
  if (!path.empty()) {
    // Never closed: what the module made may live until exit.
    if (void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) {
      void* entry = dlsym(handle, entryName_.c_str());
      if (!entry)
        error_ = path + ": no " + entryName_;
      else
        value_ = accept_(entry, path, &error_);
    } else {
      const char* why = dlerror();
      error_ = why ? why : path + ": cannot be loaded";
    }
  }
  if (!value_ && refused_) refused_(error_);
  return value_;
}

std::string ModuleOnFirstUse::Error() {
  std::lock_guard lock(mu_);
  return error_;
}

void ModuleOnFirstUse::SetPath(const std::string& path) {
  std::lock_guard lock(mu_);
  if (path == path_) return;
  path_ = path;
  // The old handle is not closed, so values made from it stay usable.
  tried_ = false;
  value_ = nullptr;
  error_.clear();
}

}  // namespace kyplat
