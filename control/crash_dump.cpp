/*
 * Installs handlers for fatal signals that write a text crash report and end the process.
 * InstallCrashDumpHandler fills the spare one of two target slots (folder, sampled local-time
 * clock) under a lock, publishes it through an atomic index, runs backtrace once and gives the
 * thread an alternate stack. In WriteCrashDump, the first faulting thread claims the report by its
 * thread id and creates a new file named from the local time. WriteMiniDumpFile then fills that
 * file using fixed buffers and raw system calls. Other faulting threads wait for the owner, then
 * exit with code 1.
 */
#include "control/crash_dump.h"

#include <execinfo.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <ucontext.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <mutex>

namespace {

// Each of these signals gets the same handler, which replaces any earlier one.
constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS};
// A folder must be shorter than this; the install check marks a longer one unusable.
constexpr std::size_t kDirCapacity = 4096;
// The folder plus 64 bytes for the "ReVerEve_" stem, the date fields, a serial and ".dmp".
constexpr std::size_t kNameCapacity = kDirCapacity + 64;
constexpr int kMaxFrames = 64;
// Another thread's report must get time to finish before the process ends.
constexpr int kWaitForOwnerTicks = 300;  // of 100 ms
// Serials 0 to 99 allow a hundred names per second before CreateNewReport gives up with -1.
constexpr int kMaxReportSerial = 99;
// Read and write for the owner only, since the report holds the memory map.
constexpr mode_t kReportMode = 0600;

// Everything the handler reads, prepared at install time. Two slots so a
// re-install never rewrites the slot a crashing thread may be reading.
struct DumpTarget {
  char dir[kDirCapacity] = {};
  std::size_t dirLen = 0;
  bool usable = false;
  CrashClock clock;
};

DumpTarget g_targets[2];
// The live slot is -1 until the first install and then 0 or 1; its release store pairs with the
// handler's acquire load.
std::atomic<int> g_activeTarget{-1};
// Thread id of the reporting thread, or 0 while there is none. A compare-exchange from 0 lets only
// one thread write the report.
std::atomic<pid_t> g_reportingThread{0};
// Serialises installs, so two installers never pick and fill the same spare slot.
std::mutex g_installLock;
char g_copyBuffer[4096];  // used only by the reporting thread

// The handler reads these atomics, and lock-free ones involve no lock that the signal could have
// interrupted.
static_assert(std::atomic<int>::is_always_lock_free);
static_assert(std::atomic<pid_t>::is_always_lock_free);

// The kernel thread id, fetched by a raw system call so the handler can use it. Unlike getpid, it
// differs per thread.
pid_t CurrentThreadId() { return static_cast<pid_t>(syscall(SYS_gettid)); }

// Loops until every byte is out. It retries on EINTR, goes on after short writes, and returns
// false on an error or a zero-byte write.
bool WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// Fixed-size text builder: no allocation, no stdio.
class FixedText {
 public:
  FixedText(char* out, std::size_t capacity) : out_(out), capacity_(capacity) {}

  // A piece is added whole or not at all. One that does not fit sets overflow, and later smaller
  // pieces may still be appended.
  void Append(const char* text, std::size_t length) {
    if (length > capacity_ - len_) {
      overflow_ = true;
      return;
    }
    std::memcpy(out_ + len_, text, length);
    len_ += length;
  }
  void Append(const char* text) { Append(text, std::strlen(text)); }

  // Like printf's "%0*d": the sign counts towards the width.
  void Decimal(long long value, int width = 0) {
    char digits[24];
    int count = 0;
    // Negating in unsigned arithmetic handles the most negative value without signed overflow.
    // Digits are gathered lowest first and appended in reverse. Example: Decimal(-7, 3) gives "-",
    // one pad zero (3 - 1 - 1), then "7", making "-07".
    unsigned long long magnitude = value < 0 ? 0ull - static_cast<unsigned long long>(value)
                                             : static_cast<unsigned long long>(value);
    do {
      digits[count++] = static_cast<char>('0' + magnitude % 10);
      magnitude /= 10;
    } while (magnitude != 0);
    if (value < 0) Append("-", 1);
    for (int pad = width - count - (value < 0 ? 1 : 0); pad > 0; --pad) Append("0", 1);
    while (count > 0) Append(&digits[--count], 1);
  }

  // Always prints the full pointer width with leading zeros. Example: 0x1000 on a 64-bit build
  // gives "0x0000000000001000".
  void Hex(std::uintptr_t value) {
    char digits[2 + 2 * sizeof value];
    digits[0] = '0';
    digits[1] = 'x';
    for (std::size_t i = 0; i < 2 * sizeof value; ++i) {
      const unsigned nibble = (value >> (4 * (2 * sizeof value - 1 - i))) & 0xF;
      digits[2 + i] = "0123456789abcdef"[nibble];
    }
    Append(digits, sizeof digits);
  }

  std::size_t size() const { return len_; }
  bool overflow() const { return overflow_; }
  const char* data() const { return out_; }
  void Clear() { len_ = 0; }

 private:
  char* out_;
  std::size_t capacity_;
  std::size_t len_ = 0;
  bool overflow_ = false;
};

// Line-buffered writes: the file is opened with O_SYNC, so fewer writes
// mean fewer disk round trips.
class ReportWriter {
 public:
  explicit ReportWriter(int fd) : fd_(fd), text_(buffer_, sizeof buffer_) {}
  FixedText& text() { return text_; }
  // Writes out the buffer and starts a fresh empty one. A failed write, or text that overflowed
  // the 512 bytes, marks the whole report not ok, but later flushes still happen.
  void Flush() {
    if (text_.size() > 0 && !WriteAll(fd_, text_.data(), text_.size())) ok_ = false;
    if (text_.overflow()) ok_ = false;
    text_ = FixedText(buffer_, sizeof buffer_);
  }
  // For failures outside the buffer, such as the maps copy.
  void Fail() { ok_ = false; }
  bool ok() const { return ok_; }

 private:
  int fd_;
  char buffer_[512];
  FixedText text_;
  bool ok_ = true;
};

// Covers the signals of kFatalSignals; any other signal gives "unknown".
const char* SignalName(int sig) {
  switch (sig) {
    case SIGSEGV:
      return "SIGSEGV";
    case SIGBUS:
      return "SIGBUS";
    case SIGFPE:
      return "SIGFPE";
    case SIGILL:
      return "SIGILL";
    case SIGABRT:
      return "SIGABRT";
    case SIGTRAP:
      return "SIGTRAP";
    case SIGSYS:
      return "SIGSYS";
    default:
      return "unknown";
  }
}

// Reads the program counter from the signal context on x86-64, x86 and AArch64. On other targets
// it returns false, and the report has no pc line.
bool InstructionPointer(const void* context, std::uintptr_t* pc) {
#if defined(__x86_64__)
  *pc = static_cast<std::uintptr_t>(
      static_cast<const ucontext_t*>(context)->uc_mcontext.gregs[REG_RIP]);
  return true;
#elif defined(__i386__)
  *pc = static_cast<std::uintptr_t>(
      static_cast<const ucontext_t*>(context)->uc_mcontext.gregs[REG_EIP]);
  return true;
#elif defined(__aarch64__)
  *pc = static_cast<std::uintptr_t>(static_cast<const ucontext_t*>(context)->uc_mcontext.pc);
  return true;
#else
  (void)context;
  (void)pc;
  return false;
#endif
}

// Uses the shared static buffer, so only the reporting thread may call it. End of file stops with
// true; a read error other than EINTR or a failed write gives false. The input file is closed in
// every case.
bool CopyFileInto(const char* path, int fd) {
  const int in = open(path, O_RDONLY | O_CLOEXEC);
  if (in < 0) return false;
  bool ok = true;
  for (;;) {
    const ssize_t n = read(in, g_copyBuffer, sizeof g_copyBuffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ok = false;
    if (n <= 0) break;
    if (!WriteAll(fd, g_copyBuffer, static_cast<std::size_t>(n))) {
      ok = false;
      break;
    }
  }
  close(in);
  return ok;
}

// At least 256 KiB, or more if _SC_SIGSTKSZ is defined and asks for more.
std::size_t AltStackSize() {
  std::size_t size = 256 * 1024;
#ifdef _SC_SIGSTKSZ
  const long wanted = sysconf(_SC_SIGSTKSZ);
  if (wanted > 0 && static_cast<std::size_t>(wanted) > size)
    size = static_cast<std::size_t>(wanted);
#endif
  return size;
}

// One alternate stack per thread, with a guard page below it.
class ThreadAltStack {
 public:
  // Disables the alternate stack only while it is still this one, so a stack installed by someone
  // else is left alone. Then guard and stack are unmapped together.
  ~ThreadAltStack() {
    if (!base_) return;
    stack_t current{};
    if (sigaltstack(nullptr, &current) == 0 && current.ss_sp == usable()) {
      stack_t off{};
      off.ss_flags = SS_DISABLE;
      sigaltstack(&off, nullptr);
    }
    munmap(base_, guard_ + size_);
  }

  // Returns true at once if the thread already has an enabled alternate stack of the wanted size,
  // whether ours or not. Otherwise it maps a guard page plus the stack rounded up to whole pages.
  // Example: 256 KiB wanted with 4096-byte pages gives size_ 262144 and a mapping of 266240 bytes.
  bool Ensure() {
    stack_t current{};
    if (sigaltstack(nullptr, &current) != 0) return false;
    const std::size_t wanted = AltStackSize();
    if (!(current.ss_flags & SS_DISABLE) && current.ss_size >= wanted) return true;
    if (base_) return false;  // ours was replaced by a smaller one; leave it
    const long page = sysconf(_SC_PAGESIZE);
    guard_ = page > 0 ? static_cast<std::size_t>(page) : 4096;
    size_ = (wanted + guard_ - 1) / guard_ * guard_;
    void* base =
        mmap(nullptr, guard_ + size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (base == MAP_FAILED) return false;
    // The guard is the lowest page, where a downward-growing stack overruns, so an overflow in the
    // handler faults there.
    mprotect(base, guard_, PROT_NONE);
    base_ = base;
    stack_t ours{};
    ours.ss_sp = usable();
    ours.ss_size = size_;
    // If the kernel refuses the stack, the mapping is released and base_ cleared, so a later call
    // can try again.
    if (sigaltstack(&ours, nullptr) != 0) {
      munmap(base_, guard_ + size_);
      base_ = nullptr;
      return false;
    }
    return true;
  }

 private:
  void* usable() const { return static_cast<char*>(base_) + guard_; }

  void* base_ = nullptr;
  std::size_t guard_ = 0;
  std::size_t size_ = 0;
};

// thread_local, so each thread's stack is freed by its destructor when the thread exits.
thread_local ThreadAltStack t_altStack;

// The report is made new, for its owner's eyes (it holds the process's
// memory map): nothing already under its name is opened, followed or
// replaced; a name taken (an earlier report of the same second, a planted
// link) moves on to "_1", "_2", ... as snapshots do. Signal-safe.
int CreateNewReport(const DumpTarget& target, const CrashTime& time) {
  char name[kNameCapacity];
  for (int serial = 0; serial <= kMaxReportSerial; ++serial) {
    // A name that does not fit fails at once, since a longer serial would not fit either.
    if (FormatCrashDumpName(name, sizeof name, target.dir, target.dirLen, time, serial) == 0)
      return -1;
    // O_EXCL refuses any existing name, a symbolic link included. Only EEXIST moves on to the next
    // serial; any other error returns -1 at once. O_SYNC puts each write on disk before the
    // process exits.
    const int fd =
        open(name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_SYNC | O_CLOEXEC, kReportMode);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

}  // namespace

// The builder gets capacity minus one, so the terminator always fits. The year is unpadded, and
// the other fields take two digits. Example: dir "/x/", 2018-03-05 07:08:09, serial 2 gives
// "/x/ReVerEve_2018_03_05_07_08_09_2.dmp".
std::size_t FormatCrashDumpName(char* out, std::size_t capacity, const char* dir,
                                std::size_t dirLen, const CrashTime& t, int serial) noexcept {
  if (capacity == 0) return 0;
  FixedText name(out, capacity - 1);  // room for the NUL
  name.Append(dir, dirLen);
  name.Append("ReVerEve_");
  name.Decimal(t.year);
  const int rest[] = {t.month, t.day, t.hour, t.minute, t.second};
  for (int field : rest) {
    name.Append("_", 1);
    name.Decimal(field, 2);
  }
  // Serial 0 adds nothing, so the first report has the plain name.
  if (serial > 0) {
    name.Append("_", 1);
    name.Decimal(serial);
  }
  name.Append(".dmp");
  if (name.overflow()) return 0;
  out[name.size()] = '\0';
  return name.size();
}

// Turns tm fields (years since 1900, months from 0) into CrashTime and formats them into a buffer
// of folder length plus 64. A name that does not fit yields an empty string.
std::string CrashDumpFileName(const std::string& dir, const struct tm& t, int serial) {
  CrashTime local;
  local.year = t.tm_year + 1900;
  local.month = t.tm_mon + 1;
  local.day = t.tm_mday;
  local.hour = t.tm_hour;
  local.minute = t.tm_min;
  local.second = t.tm_sec;
  std::string name(dir.size() + 64, '\0');
  name.resize(FormatCrashDumpName(name.data(), name.size(), dir.data(), dir.size(), local, serial));
  return name;
}

bool EnsureCrashAltStack() { return t_altStack.Ensure(); }

void InstallCrashDumpHandler(const std::string& moduleDirUtf8) {
  std::lock_guard<std::mutex> lock(g_installLock);

  // Fills the slot that is not live, so a handler reading the live slot never sees half-written
  // data. The first install, seeing -1, takes slot 0.
  const int slot = g_activeTarget.load(std::memory_order_acquire) == 0 ? 1 : 0;
  DumpTarget& target = g_targets[slot];
  // A folder that does not fit (or carries a NUL) gets no file; the process
  // still ends with exit code 1.
  target.usable =
      moduleDirUtf8.size() < kDirCapacity && moduleDirUtf8.find('\0') == std::string::npos;
  // An unusable folder copies no bytes, and the handler then skips the file.
  target.dirLen = target.usable ? moduleDirUtf8.size() : 0;
  std::memcpy(target.dir, moduleDirUtf8.data(), target.dirLen);
  target.clock.Prepare(time(nullptr));
  g_activeTarget.store(slot, std::memory_order_release);

  // The first backtrace() loads the unwinder with dlopen, which must not
  // happen inside the handler.
  void* frames[2];
  backtrace(frames, 2);

  // The result is ignored; the handlers are installed even without an alternate stack.
  EnsureCrashAltStack();

  struct sigaction action {};
  action.sa_sigaction = WriteCrashDump;
  // SA_NODEFER: a fault inside the handler re-enters it (and ends with
  // _exit(1)) instead of the kernel killing the process with the signal.
  action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_NODEFER;
  // No further signals are blocked while the handler runs.
  sigemptyset(&action.sa_mask);
  for (int sig : kFatalSignals) sigaction(sig, &action, nullptr);
}

void WriteCrashDump(int sig, siginfo_t* info, void* context) {
  const pid_t self = CurrentThreadId();
  pid_t owner = 0;
  // Swaps 0 for this thread's id. On failure, owner receives the id of the thread that holds the
  // claim.
  if (!g_reportingThread.compare_exchange_strong(owner, self)) {
    if (owner == self) _exit(1);  // fault while reporting: no loop
    // Another thread is writing the report; it ends the process when done.
    for (int i = 0; i < kWaitForOwnerTicks; ++i) {
      struct timespec tick {
        0, 100 * 1000 * 1000
      };
      nanosleep(&tick, nullptr);
    }
    _exit(1);
  }

  // A target with an unusable folder writes no file, but the process still ends with code 1.
  const int slot = g_activeTarget.load(std::memory_order_acquire);
  if (slot >= 0 && g_targets[slot].usable) {
    const DumpTarget& target = g_targets[slot];
    struct timespec now {};
    // Wall-clock seconds become local time through the offsets sampled at install, since
    // localtime_r must not run here.
    clock_gettime(CLOCK_REALTIME, &now);
    const int fd = CreateNewReport(target, target.clock.LocalTime(now.tv_sec));
    if (fd >= 0) {
      WriteMiniDumpFile(fd, sig, info, context);
      close(fd);
    }
  }
  _exit(1);
}

bool WriteMiniDumpFile(int fd, int sig, const siginfo_t* info, const void* context) {
  static const char kDebuggerText[] = "writing minidump\n";
  // A notice goes to stderr before the report is written.
  WriteAll(STDERR_FILENO, kDebuggerText, sizeof kDebuggerText - 1);

  ReportWriter out(fd);
  FixedText& line = out.text();
  line.Append("KyVideo crash report\n");
  line.Append("signal: ");
  line.Decimal(sig);
  line.Append(" (");
  line.Append(SignalName(sig));
  line.Append(")\n");
  if (info) {
    line.Append("code: ");
    line.Decimal(info->si_code);
    line.Append("\naddress: ");
    line.Hex(reinterpret_cast<std::uintptr_t>(info->si_addr));
    line.Append("\n");
  } else {
    line.Append("code: unknown\naddress: unknown\n");
  }
  std::uintptr_t pc = 0;
  if (context && InstructionPointer(context, &pc)) {
    line.Append("pc: ");
    line.Hex(pc);
    line.Append("\n");
  }
  line.Append("pid: ");
  line.Decimal(getpid());
  line.Append("\nthread: ");
  line.Decimal(CurrentThreadId());
  line.Append("\nbacktrace:\n");
  // Flushed before backtrace_symbols_fd writes to fd directly, so the buffered header comes first
  // in the file.
  out.Flush();

  void* frames[kMaxFrames];
  const int count = backtrace(frames, kMaxFrames);
  backtrace_symbols_fd(frames, count, fd);

  out.text().Append("maps:\n");
  out.Flush();
  // The memory map lets readers place the backtrace addresses. A failed copy marks the report not
  // ok, but the end line is still written.
  if (!CopyFileInto("/proc/self/maps", fd)) out.Fail();

  out.text().Append("end of report\n");
  out.Flush();
  // False if any write failed, a buffer overflowed or the maps copy failed.
  return out.ok();
}
