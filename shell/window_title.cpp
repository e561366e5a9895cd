#include "shell/window_title.h"

#include <sys/stat.h>
#include <unistd.h>

#include "platform/win/drives.h"
#include "platform/win/private_profile.h"

namespace {

// Room for the title, as the caption buffer holds it.
constexpr DWORD kTitleChars = 260;

bool IsReadWriteFile(const std::u16string& path) {
  const std::optional<std::string> native = kyplat::ResolveFilePath(path);
  if (!native) return false;
  struct stat st {};
  return ::stat(native->c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
         ::access(native->c_str(), R_OK | W_OK) == 0;
}

}  // namespace

std::u16string ReadWindowTitle(const std::u16string& programFolder) {
  const std::u16string file = programFolder + kTitleFile;
  if (!IsReadWriteFile(file)) {
    ::WritePrivateProfileStringW(u"MAIN", u"WindowText", kDefaultTitle, file.c_str());
    return kDefaultTitle;
  }
  char16_t title[kTitleChars] = {};
  const DWORD n =
      ::GetPrivateProfileStringW(u"MAIN", u"WindowText", u"", title, kTitleChars, file.c_str());
  return n ? std::u16string(title, n) : std::u16string(kDefaultTitle);
}
