#include "tests/support/left_part_file.h"

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include "platform/sys/new_file.h"

bool LeaveKilledPartFile(std::u16string_view windowsPath) {
  const pid_t child = ::fork();
  if (child < 0) return false;
  if (child == 0) {
    kyplat::NewFile part = kyplat::CreatePartFile(windowsPath);
    if (part.IsOpen() && kyplat::WriteAll(part.fd(), "cut short")) ::raise(SIGKILL);
    ::_exit(3);
  }
  int status = 0;
  return ::waitpid(child, &status, 0) == child && WIFSIGNALED(status) &&
         WTERMSIG(status) == SIGKILL;
}
