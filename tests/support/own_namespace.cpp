/*
 * Runs a function in a forked child that first enters a new user namespace (and, on request, new
 * mount and network namespaces) and sends a marker byte followed by the function's text back over
 * a pipe. The parent reads until end of file and reaps the child. '0' means the namespaces could
 * not be made, '1' comes before the body's answer, and no byte at all means the child died.
 */
#include "tests/support/own_namespace.h"

#include <fcntl.h>
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <exception>

namespace {

constexpr char kNoNamespace = '0';
constexpr char kRan = '1';

bool WriteTo(const char* file, const std::string& text) {
  const int fd = ::open(file, O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  return ::close(fd) == 0 && written;
}

// The new network's loopback, which starts down.
bool LoopbackUp() {
  const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  ifreq request{};
  std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
  bool up = ::ioctl(fd, SIOCGIFFLAGS, &request) == 0;
  request.ifr_flags = static_cast<short>(request.ifr_flags | IFF_UP);
  up = up && ::ioctl(fd, SIOCSIFFLAGS, &request) == 0;
  ::close(fd);
  return up;
}

bool EnterNamespaces(bool mounts, bool network) {
  // Read before unshare, because afterwards this process's ids show as unmapped until the maps are
  // written.
  const uid_t uid = ::getuid();
  const gid_t gid = ::getgid();
  if (::unshare(CLONE_NEWUSER | (mounts ? CLONE_NEWNS : 0) | (network ? CLONE_NEWNET : 0)) != 0)
    return false;
  if (!WriteTo("/proc/self/setgroups", "deny") ||
      !WriteTo("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
      !WriteTo("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1")) {
    return false;
  }
  // A new network namespace has only a loopback that is down, so it is brought up before body
  // runs.
  if (network && !LoopbackUp()) return false;
  // Nothing mounted here is seen outside.
  return !mounts || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

}  // namespace

std::optional<std::string> RunInOwnNamespace(bool mounts, const std::function<std::string()>& body,
                                             bool network) {
  int pipeFds[2];
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) return "no pipe";
  const pid_t child = ::fork();
  if (child < 0) return "no child process";
  if (child == 0) {
    ::close(pipeFds[0]);
    std::string answer(1, kNoNamespace);
    if (EnterNamespaces(mounts, network)) {
      answer = std::string(1, kRan);
      try {
        // An exception becomes the answer text, so it reaches the parent instead of ending the
        // child silently.
        answer += body();
      } catch (const std::exception& e) {
        answer += std::string("exception: ") + e.what();
      }
    }
    // Loops over partial writes while the parent drains the pipe; a failed write stops it, leaving
    // the answer cut short.
    for (size_t done = 0; done < answer.size();) {
      const ssize_t n = ::write(pipeFds[1], answer.data() + done, answer.size() - done);
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    ::_exit(0);
  }
  ::close(pipeFds[1]);
  std::string answer;
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(pipeFds[0], buffer, sizeof buffer);
    // A read interrupted by a signal is retried rather than taken as the end.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    answer.append(buffer, static_cast<size_t>(n));
  }
  ::close(pipeFds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  // status is the raw waitpid status, shown as a number.
  if (answer.empty()) return "the child ended with status " + std::to_string(status);
  if (answer[0] == kNoNamespace) return std::nullopt;
  return answer.substr(1);
}
