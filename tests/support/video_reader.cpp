/*
 * Each read goes to the one export of a module that is loaded on the first call and kept by a
 * single process-wide ModuleOnFirstUse; when it cannot be loaded, the test fails with the module's
 * error and gets nothing back.
 */
#include "tests/support/video_reader.h"

#include <gtest/gtest.h>

#include "platform/sys/module_on_first_use.h"

namespace video_reader {
namespace {

using ReadFn = decltype(&KyTestReadVideo);

kyplat::ModuleOnFirstUse& Module() {
  // Never deleted, so it outlives every test; the lambda hands the found symbol back unchanged as
  // the entry.
  static auto* module = new kyplat::ModuleOnFirstUse(
      reinterpret_cast<const void*>(&Read), "libkytest_video_reader.so", "KyTestReadVideo",
      [](void* entry, const std::string&, std::string*) -> const void* { return entry; });
  return *module;
}

}  // namespace

std::optional<File> Read(const std::string& path, const Options& options) {
  const auto read = reinterpret_cast<ReadFn>(const_cast<void*>(Module().Get()));
  if (!read) {
    ADD_FAILURE() << "no video can be read: " << Module().Error();
    return std::nullopt;
  }
  File file;
  if (!read(path, options, &file)) return std::nullopt;
  return file;
}

}  // namespace video_reader
