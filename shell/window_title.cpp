#include "shell/window_title.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/sys/drives.h"
#include "platform/sys/private_profile.h"

namespace {

// Room for the title, as the caption buffer holds it.
constexpr DWORD kTitleChars = 260;

bool IsReadWriteFile(const std::string& native) {
  struct stat st {};
  return ::stat(native.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
         ::access(native.c_str(), R_OK | W_OK) == 0;
}

// Whether the default title may be written: into a missing file of a folder
// that is there, or over a file that may be written. Nothing makes the
// folder, and a write that cannot succeed is not tried: it would be said in
// the log at every start.
bool MayWrite(const std::string& native) {
  struct stat st {};
  if (::stat(native.c_str(), &st) == 0)
    return S_ISREG(st.st_mode) && ::access(native.c_str(), W_OK) == 0;
  const std::string folder = native.substr(0, native.rfind('/') + 1);
  return errno == ENOENT && ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

std::u16string ReadWindowTitle(const std::u16string& programFolder) {
  // The program's own file, beside it.
  const std::string file = kyplat::OwnFilePath(programFolder + kTitleFile);
  if (!IsReadWriteFile(file)) {
    if (MayWrite(file)) kyplat::WriteOwnProfileString(u"MAIN", u"WindowText", kDefaultTitle, file);
    return kDefaultTitle;
  }
  char16_t title[kTitleChars] = {};
  const DWORD n =
      kyplat::GetOwnProfileString(u"MAIN", u"WindowText", u"", title, kTitleChars, file);
  return n ? std::u16string(title, n) : std::u16string(kDefaultTitle);
}
