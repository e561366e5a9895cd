/*
 * Prepares the process for the fuzz targets and drives the control under test. Init must run
 * first. It makes libFuzzer's path arguments absolute, creates a temporary folder with simulated
 * C: and D: drives, and points the environment at it. It arranges for that folder to be removed,
 * confines writes with Landlock where possible, and starts the simulated libraries with manual
 * pacing. Control hosts a CKyVideoCtrl in a frame window. After each request, Send waits for new
 * connections, the parameter and PTZ queues, and the message pump, so one input's work ends before
 * the next starts. JsonChecker decides whether a text is JSON.
 */
#include "fuzz/fuzz_support.h"

#include <fcntl.h>
#include <linux/landlock.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "base/device_connection.h"
#include "base/device_connection_table.h"
#include "base/globals.h"
#include "base/json_text.h"
#include "control/ptz_queue.h"
#include "params/core/param_manager.h"
#include "platform/daded/DaDed.h"
#include "platform/daded/DaDedTestControl.h"
#include "platform/vavedi/VaVedi.h"
#include "platform/vavedi/VaVediTestControl.h"
#include "platform/win/shell_execute.h"

namespace fs = std::filesystem;

namespace kyfuzz {
namespace {

// The temporary folder; Init also makes it the home, temp and working folder.
std::string g_sandbox;
bool g_confined = false;
// The highest connection id already waited for.
int32_t g_lastDeviceId = 0;  // every connection up to it has been waited for

std::string Absolute(const std::string& path) {
  std::error_code ec;
  const fs::path p = fs::absolute(path, ec);
  // On error the path is kept as given.
  return ec ? path : p.lexically_normal().string();
}

// libFuzzer reads its arguments after LLVMFuzzerInitialize: relative paths
// are made absolute before the working folder changes, and crash files keep
// going to the folder it was started in. Answers the folders libFuzzer
// writes into (corpus, artifact and merge control folders).
std::vector<std::string> AbsolutePaths(int* argc, char*** argv) {
  static const char* const kPathFlags[] = {"-artifact_prefix=", "-exact_artifact_path=", "-dict=",
                                           "-merge_control_file=", "-seed_inputs="};
  std::vector<std::string> writable;
  std::vector<char*> args(*argv, *argv + *argc);
  bool artifactPrefix = false;
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string arg = args[i];
    std::string rewritten;
    // Bare arguments are corpus folders or input files. Each one counts as writable, and
    // ConfineWrites later skips those that are not folders.
    if (!arg.empty() && arg[0] != '-') {
      rewritten = Absolute(arg);
      writable.push_back(rewritten);
    }
    for (const char* flag : kPathFlags) {
      const size_t n = std::strlen(flag);
      // Needs the flag as a prefix and a non-empty value; "-dict=" alone is left as it is.
      if (arg.compare(0, n, flag) != 0 || arg.size() == n) continue;
      const std::string value = arg.substr(n);
      // A value ending in '/' is a folder prefix and is itself writable. For other values, the
      // parent folder of the file is writable.
      const bool folderOnly = value.back() == '/';
      const std::string absolute = Absolute(value) + (folderOnly ? "/" : "");
      rewritten = flag + absolute;
      if (flag == kPathFlags[0] || flag == kPathFlags[1]) artifactPrefix = true;
      // The dictionary and seed inputs are only read, so their folders stay closed to writes.
      if (flag != kPathFlags[2] && flag != kPathFlags[4]) {  // files it writes
        writable.push_back(folderOnly ? absolute : fs::path(absolute).parent_path().string());
      }
    }
    if (!rewritten.empty()) args[i] = strdup(rewritten.c_str());
  }
  // Without either artifact flag, crash files would go to the working folder, which becomes the
  // sandbox and is removed. The start folder is therefore given explicitly.
  if (!artifactPrefix) {
    const std::string here = fs::current_path().string() + "/";
    args.push_back(strdup(("-artifact_prefix=" + here).c_str()));
    writable.push_back(here);
  }
  // Ends with a null pointer, like the argv it replaces.
  char** out = new char*[args.size() + 1];
  std::copy(args.begin(), args.end(), out);
  out[args.size()] = nullptr;
  *argc = static_cast<int>(args.size());
  *argv = out;
  return writable;
}

// A folder made at the file system's root must be refused.
bool CanWriteOutside() {
  // The pid in the name keeps parallel workers from probing the same folder.
  const std::string probe = "/kyvideo-fuzz-probe-" + std::to_string(getpid());
  if (mkdir(probe.c_str(), 0700) != 0) return false;
  rmdir(probe.c_str());
  return true;
}

// Every write of the process (and of what it starts) stays in these folders.
bool ConfineWrites(const std::vector<std::string>& folders) {
  const long abi =
      syscall(SYS_landlock_create_ruleset, nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION);
  // A version below 1 means the kernel has no Landlock.
  if (abi < 1) return false;
  __u64 write = LANDLOCK_ACCESS_FS_WRITE_FILE | LANDLOCK_ACCESS_FS_REMOVE_DIR |
                LANDLOCK_ACCESS_FS_REMOVE_FILE | LANDLOCK_ACCESS_FS_MAKE_CHAR |
                LANDLOCK_ACCESS_FS_MAKE_DIR | LANDLOCK_ACCESS_FS_MAKE_REG |
                LANDLOCK_ACCESS_FS_MAKE_SOCK | LANDLOCK_ACCESS_FS_MAKE_FIFO |
                LANDLOCK_ACCESS_FS_MAKE_BLOCK | LANDLOCK_ACCESS_FS_MAKE_SYM;
#ifdef LANDLOCK_ACCESS_FS_REFER
  // These rights are added only when both the headers and the kernel's version know them.
  if (abi >= 2) write |= LANDLOCK_ACCESS_FS_REFER;
#endif
#ifdef LANDLOCK_ACCESS_FS_TRUNCATE
  if (abi >= 3) write |= LANDLOCK_ACCESS_FS_TRUNCATE;
#endif
  landlock_ruleset_attr ruleset{};
  ruleset.handled_access_fs = write;
  const int fd =
      static_cast<int>(syscall(SYS_landlock_create_ruleset, &ruleset, sizeof ruleset, 0));
  if (fd < 0) return false;
  bool ok = true;
  for (const std::string& folder : folders) {
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) continue;  // an input file to run, say
    const int dir = open(folder.c_str(), O_PATH | O_CLOEXEC);
    if (dir < 0) continue;
    landlock_path_beneath_attr beneath{};
    beneath.allowed_access = write;
    beneath.parent_fd = dir;
    // A failed rule makes the result false, but the remaining folders are still added.
    ok &= syscall(SYS_landlock_add_rule, fd, LANDLOCK_RULE_PATH_BENEATH, &beneath, 0) == 0;
    close(dir);
  }
  // Restriction happens only after every rule is in. The kernel requires no_new_privs for an
  // unprivileged restrict_self.
  ok = ok && prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
       syscall(SYS_landlock_restrict_self, fd, 0) == 0;
  close(fd);
  // Success is claimed only once a write at the root is actually refused.
  return ok && !CanWriteOutside();
}

// The folder goes once this process has gone, however it ends (an exit, a
// crash, libFuzzer's own _Exit): a process of its own, started before the
// writes are confined (the confinement would refuse the removal of the
// folder itself, which lies outside it), waits for the end of a pipe only
// this process holds, then removes it. Without one it goes at the exit.
void RemoveWhenGone(const std::string& folder) {
  int ends[2];
  // With O_CLOEXEC, programs this process starts do not inherit the write end, so the cleaner does
  // not wait for them too.
  if (pipe2(ends, O_CLOEXEC) == 0) {
    const pid_t cleaner = fork();
    if (cleaner == 0) {
      // Only calls a forked child of a threaded process may make, then rm.
      close(ends[1]);
      signal(SIGINT, SIG_IGN);
      signal(SIGTERM, SIG_IGN);
      signal(SIGHUP, SIG_IGN);
      char c;
      // Read returns 0 only once every write end is closed, that is, once this process has ended.
      while (read(ends[0], &c, 1) != 0) {
      }
      execl("/bin/rm", "rm", "-rf", "--", folder.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    close(ends[0]);
    // A failed fork returns -1 and falls through to removal at exit.
    if (cleaner > 0) return;  // the write end stays, in this process alone
    close(ends[1]);
  }
  // Static, because the lambda given to atexit cannot capture the folder.
  static std::string atExit;
  atExit = folder;
  std::atexit([] {
    std::error_code ignored;
    fs::remove_all(atExit, ignored);
  });
}

LRESULT FrameProc(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
  return DefWindowProcW(hwnd, msg, w, l);
}

// Waits for the callbacks the device owes each connection made since the
// last call: ids are never reused and a new connection stays in the table
// at least until the request after the one that made it.
void SettleNewConnections() {
  auto& table = GetDeviceConnectionTable();
  // For example, with 3 already waited for and ids 4 and 5 in the table, both are waited for and
  // the count ends at 5. The first missing id stops the loop.
  while (auto connection = table.FindById(g_lastDeviceId + 1)) {
    ++g_lastDeviceId;
    // A handle of 0 has no login, so nothing is owed.
    if (connection->LoginHandle() != 0) DaDedTestWaitIdle(connection->LoginHandle(), 10000);
  }
}

// A recursive-descent check over the text; `at` moves past what it read.
class JsonChecker {
 public:
  explicit JsonChecker(std::string_view text) : m_text(text) {}

  bool Whole(bool objectOnly) {
    Space();
    // The object-only form needs '{' as the first character after white space.
    if (objectOnly && Peek() != '{') return false;
    if (!Value(0)) return false;
    Space();
    return m_at == m_text.size();
  }

 private:
  // Bounds the recursion, so deeply nested input fails instead of exhausting the stack.
  static constexpr int kMaxDepth = 1000;

  char Peek() const { return m_at < m_text.size() ? m_text[m_at] : '\0'; }
  bool Eat(char c) {
    // Peek answers '\0' at the end, so Eat('\0') must be refused there.
    if (Peek() != c || m_at >= m_text.size()) return false;
    ++m_at;
    return true;
  }
  void Space() {
    while (m_at < m_text.size() && (m_text[m_at] == ' ' || m_text[m_at] == '\t' ||
                                    m_text[m_at] == '\n' || m_text[m_at] == '\r')) {
      ++m_at;
    }
  }
  bool Digits() {
    const size_t from = m_at;
    while (m_at < m_text.size() && m_text[m_at] >= '0' && m_text[m_at] <= '9') ++m_at;
    return m_at > from;
  }
  bool Word(std::string_view word) {
    if (m_text.substr(m_at, word.size()) != word) return false;
    m_at += word.size();
    return true;
  }
  bool Number() {
    Eat('-');
    // After a leading '0' no more digits are read. In "01" the '1' is left over, and Whole fails.
    if (!Eat('0') && !Digits()) return false;
    // A '.' must be followed by at least one digit.
    if (Eat('.') && !Digits()) return false;
    if (Peek() == 'e' || Peek() == 'E') {
      ++m_at;
      if (!Eat('+')) Eat('-');
      if (!Digits()) return false;
    }
    return true;
  }
  bool String() {
    if (!Eat('"')) return false;
    while (m_at < m_text.size()) {
      const unsigned char c = static_cast<unsigned char>(m_text[m_at++]);
      if (c == '"') return true;
      // Raw control characters are not allowed inside a string.
      if (c < 0x20) return false;
      if (c != '\\') continue;
      if (m_at >= m_text.size()) return false;
      const char e = m_text[m_at++];
      if (e == 'u') {
        for (int i = 0; i < 4; ++i) {
          if (m_at >= m_text.size() || !std::isxdigit(static_cast<unsigned char>(m_text[m_at]))) {
            return false;
          }
          ++m_at;
        }
      } else if (!std::strchr("\"\\/bfnrt", e) || e == '\0') {
        return false;
      }
    }
    // Text that ends before the closing quote is not a string.
    return false;
  }
  bool Value(int depth) {
    if (depth > kMaxDepth) return false;
    Space();
    switch (Peek()) {
      case '{':
        ++m_at;
        Space();
        if (Eat('}')) return true;
        do {
          Space();
          if (!String()) return false;
          Space();
          if (!Eat(':') || !Value(depth + 1)) return false;
          Space();
        } while (Eat(','));
        return Eat('}');
      case '[':
        ++m_at;
        Space();
        if (Eat(']')) return true;
        do {
          if (!Value(depth + 1)) return false;
          Space();
        } while (Eat(','));
        return Eat(']');
      case '"':
        return String();
      case 't':
        return Word("true");
      case 'f':
        return Word("false");
      case 'n':
        return Word("null");
      default:
        // Anything else, including the end of the text, must parse as a number or fail.
        return Number();
    }
  }

  std::string_view m_text;
  size_t m_at = 0;
};

}  // namespace

bool IsJson(std::string_view text) { return JsonChecker(text).Whole(false); }

bool IsJsonObject(std::string_view text) { return JsonChecker(text).Whole(true); }

void Init(int* argc, char*** argv) {
  std::vector<std::string> writable = AbsolutePaths(argc, argv);
  const char* tmp = std::getenv("TMPDIR");
  // mkdtemp replaces the XXXXXX and creates the folder with a unique name.
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/kyvideo-fuzz-XXXXXX";
  if (!mkdtemp(pattern.data())) {
    std::perror("mkdtemp");
    std::exit(1);
  }
  g_sandbox = pattern;
  // These folders back the drives C: and D: that KYVIDEO_DRIVES declares below.
  fs::create_directories(g_sandbox + "/c");
  fs::create_directories(g_sandbox + "/d");
  std::error_code ec;
  fs::create_directory_symlink(KY_SOURCE_DIR "/resources", g_sandbox + "/resources", ec);
  // Home, temp, data, config and registry all point into the sandbox, so the code under test
  // writes only there.
  setenv("HOME", g_sandbox.c_str(), 1);
  setenv("TMPDIR", g_sandbox.c_str(), 1);
  setenv("XDG_DATA_HOME", (g_sandbox + "/data").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (g_sandbox + "/config").c_str(), 1);
  setenv("KYVIDEO_REGISTRY", (g_sandbox + "/registry.json").c_str(), 1);
  setenv("KYVIDEO_DRIVES", ("C:=fixed:" + g_sandbox + "/c;D:=fixed:" + g_sandbox + "/d").c_str(),
         1);
  // Unset so that no device list from the caller's environment leaks in.
  unsetenv("KYVIDEO_DEVICES");
  // Runs after AbsolutePaths, which has already resolved relative arguments against the start
  // folder.
  if (chdir(g_sandbox.c_str()) != 0) std::exit(1);
  // Must run before ConfineWrites, whose rules would refuse removing the sandbox itself.
  RemoveWhenGone(g_sandbox);
  writable.push_back(g_sandbox);
  // /dev stays writable for device files the process opens for writing.
  writable.push_back("/dev");
  g_confined = ConfineWrites(writable);
  // Without Landlock, the run goes on unconfined; Confined() reports this to the targets.
  if (!g_confined) std::fprintf(stderr, "kyfuzz: no Landlock; folder-naming requests left out\n");

  // GetPluginVersion looks for its module in this folder.
  g_moduleDir = Utf8ToWString(g_sandbox + "/");
  g_moduleFileName = u"KyVideo.OCX";
  // The clock and both device and talk pacing are advanced by hand, so runs do not depend on real
  // time.
  kyplat::UseManualClock(true);
  VaVediInitPlayLib(0, 0, g_sandbox.c_str());
  DaDedInit();
  DaDedTestSetManualPacing(1);
  DaDedTestSetTalkManualPacing(1);
}

bool Confined() { return g_confined; }

void ForgetLogs() {
  DaDedTestClearCalls();
  VaVediTestClearCalls();
  kyplat::ClearShellExecuteCalls();
}

std::vector<std::string_view> Lines(const uint8_t* data, size_t size, size_t maxLines) {
  std::vector<std::string_view> lines;
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  while (!rest.empty() && lines.size() < maxLines) {
    const size_t end = rest.find('\n');
    lines.push_back(rest.substr(0, end));
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
  }
  return lines;
}

Control::Control(int width, int height) {
  // The window class is registered once per process, however many Controls are made.
  static const bool registered = [] {
    WNDCLASSW wc{};
    wc.lpfnWndProc = FrameProc;
    wc.lpszClassName = u"FuzzFrame";
    return RegisterClassW(&wc) != 0;
  }();
  (void)registered;
  m_frame = CreateWindowExW(0, u"FuzzFrame", u"", WS_VISIBLE, 0, 0, width, height, nullptr, nullptr,
                            nullptr, nullptr);
  m_control = std::make_unique<CKyVideoCtrl>();
  // Events are discarded.
  m_control->SetEventSink([](const std::u16string&) {});
  m_control->CreateControlWindow(m_frame, RECT{0, 0, width, height});
}

Control::~Control() {
  // The control goes before its frame. Pumping, clearing the connection table and pumping again
  // lets deferred releases run. The logs are cleared last, so the next input starts fresh.
  m_control.reset();
  DestroyWindow(m_frame);
  kyplat::PumpUntilIdle();
  GetDeviceConnectionTable().Clear();
  kyplat::PumpUntilIdle();
  ForgetLogs();
}

std::string Control::Send(std::string_view request) {
  // A null reply, given for a request that is not JSON, becomes the empty string.
  const auto reply = m_control->SendMsgToPlugin(Utf8ToWString(std::string(request)));
  Settle();
  return reply ? WideToUtf8(*reply) : std::string();
}

void Control::Settle() {
  SettleNewConnections();
  using std::chrono::seconds;
  // Each wait is bounded to 10 seconds.
  if (m_control->Params()) m_control->Params()->WaitIdle(seconds(10));
  if (m_control->Ptz()) m_control->Ptz()->WaitUntilIdle(seconds(10));
  kyplat::PumpUntilIdle();
}

int32_t LastDeviceId() { return g_lastDeviceId; }

std::shared_ptr<CDeviceConnection> DeviceConnection() {
  // Never destroyed: at exit the library it belongs to is gone already.
  static const auto* connection = new std::shared_ptr<CDeviceConnection>([] {
    auto c = std::make_shared<CDeviceConnection>("127.0.0.1", 9000, "admin", "admin123", 1, 0, -1);
    // The connection is added to the table before Connect, so SettleNewConnections finds its id
    // and waits for its login callbacks.
    GetDeviceConnectionTable().Add(c);
    c->Connect();
    SettleNewConnections();
    DeviceInfoRecord info{};
    if (DaDedGetDevInfo(c->LoginHandle(), &info, sizeof info) != 0) c->SetDeviceInfo(info);
    return c;
  }());
  return *connection;
}

}  // namespace kyfuzz
