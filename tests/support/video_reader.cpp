#include "tests/support/video_reader.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <unistd.h>

namespace video_reader {
namespace {

using ReadFn = decltype(&KyTestReadVideo);

struct Module {
  ReadFn read = nullptr;
  std::string error;
};

// Beside the program; never closed.
Module Load() {
  Module module;
  char self[PATH_MAX];
  const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self);
  if (n <= 0 || n == static_cast<ssize_t>(sizeof self)) {
    module.error = "the program's folder is unknown";
    return module;
  }
  std::string path(self, static_cast<std::size_t>(n));
  path = path.substr(0, path.find_last_of('/') + 1) + "libkytest_video_reader.so";
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* why = dlerror();
    module.error = why ? why : path + ": cannot be loaded";
    return module;
  }
  module.read = reinterpret_cast<ReadFn>(dlsym(handle, "KyTestReadVideo"));
  if (!module.read) module.error = path + ": no KyTestReadVideo";
  return module;
}

}  // namespace

std::optional<File> Read(const std::string& path, const Options& options) {
  static const Module module = Load();
  if (!module.read) {
    ADD_FAILURE() << "no video can be read: " << module.error;
    return std::nullopt;
  }
  File file;
  if (!module.read(path, options, &file)) return std::nullopt;
  return file;
}

}  // namespace video_reader
