#include "platform/sim/codecs.h"

#include <dlfcn.h>
#include <limits.h>
#include <link.h>
#include <unistd.h>

#include <cstdio>
#include <mutex>

#include "platform/win/diag_log.h"

namespace kysim {
namespace {

// The folder of the library or program this copy of kysim is part of;
// empty when unknown.
std::string OwnFolder() {
  Dl_info info{};
  link_map* map = nullptr;
  if (!dladdr1(reinterpret_cast<void*>(&LoadCodecs), &info, reinterpret_cast<void**>(&map),
               RTLD_DL_LINKMAP) ||
      !map) {
    return {};
  }
  std::string file;
  if (map->l_name && *map->l_name) {
    file = map->l_name;
  } else {
    // The program itself, which the loader names by how it was started.
    char self[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self);
    if (n <= 0 || n == static_cast<ssize_t>(sizeof self)) return {};
    file.assign(self, static_cast<std::size_t>(n));
  }
  const std::size_t slash = file.find_last_of('/');
  return slash == std::string::npos ? std::string(".") : file.substr(0, slash);
}

struct Loader {
  std::mutex mu;
  std::string path;  // empty: beside the library
  bool tried = false;
  const Codecs* codecs = nullptr;
};

Loader& TheLoader() {
  static Loader* loader = new Loader;  // library threads may outlive exit
  return *loader;
}

}  // namespace

const Codecs* OpenCodecs(const std::string& path, std::string* error) {
  // Never closed: encoders and writers made by it may live until exit.
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* why = dlerror();
    *error = why ? why : path + ": cannot be loaded";
    return nullptr;
  }
  auto entry = reinterpret_cast<const Codecs* (*)()>(dlsym(handle, "KySimCodecs"));
  const Codecs* codecs = entry ? entry() : nullptr;
  if (!codecs) {
    *error = path + ": no KySimCodecs";
    return nullptr;
  }
  if (codecs->version != kCodecsVersion) {
    *error = path + ": from another build (version " + std::to_string(codecs->version) + ", not " +
             std::to_string(kCodecsVersion) + ")";
    return nullptr;
  }
  return codecs;
}

const Codecs* LoadCodecs() {
  Loader& loader = TheLoader();
  std::lock_guard lock(loader.mu);
  if (loader.tried) return loader.codecs;
  loader.tried = true;
  std::string error;
  std::string path = loader.path;
  if (path.empty()) {
    const std::string folder = OwnFolder();
    if (folder.empty()) {
      error = std::string("the folder of ") + kCodecsModule + " is unknown";
    } else {
      path = folder + "/" + kCodecsModule;
    }
  }
  if (!path.empty()) loader.codecs = OpenCodecs(path, &error);
  if (!loader.codecs) {
    std::fprintf(stderr, "kyvideo: no video can be written: %s\n", error.c_str());
    KY_LOG(kError, "video", "no video can be written: %s", error.c_str());
  }
  return loader.codecs;
}

void SetCodecsPath(const std::string& path) {
  Loader& loader = TheLoader();
  std::lock_guard lock(loader.mu);
  if (path == loader.path) return;
  loader.path = path;
  loader.tried = false;
  loader.codecs = nullptr;
}

}  // namespace kysim
