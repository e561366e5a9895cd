/*
 * Finds the running executable's path through /proc/self/exe unless a test has set an override,
 * and splits paths at the last '/' into folder and file name.
 */
#include "shell/program_path.h"

#include <unistd.h>

#include <climits>

#include "platform/sys/utf16.h"

namespace {

std::u16string& Override() {
  static std::u16string path;
  return path;
}

}  // namespace

std::u16string ProgramFilePath() {
  if (!Override().empty()) return Override();
  char self[PATH_MAX];
  const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self);
  // A path that fills the whole buffer may have been cut, so it counts as not found.
  if (n <= 0 || static_cast<size_t>(n) >= sizeof self) return {};
  return kyplat::Utf8ToUtf16(std::string_view(self, static_cast<size_t>(n)));
}

void SetProgramFilePathForTests(const std::u16string& path) { Override() = path; }

std::u16string FolderOfPath(const std::u16string& path) {
  const size_t slash = path.find_last_of(u'/');
  return slash == std::u16string::npos ? std::u16string() : path.substr(0, slash + 1);
}

std::u16string FileNameOf(const std::u16string& path) {
  const size_t slash = path.find_last_of(u'/');
  return slash == std::u16string::npos ? path : path.substr(slash + 1);
}
