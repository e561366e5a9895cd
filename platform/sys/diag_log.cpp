#include "platform/sys/diag_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cxxabi.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exception>
#include <mutex>
#include <string>
#include <typeinfo>

namespace kyplat {
namespace detail {
std::atomic<int> g_logLevel{0};
std::atomic<bool> g_telling{false};
}  // namespace detail

namespace {

// Guards the descriptor and the count of dropped lines: a line is written
// whole, and never to a file being swapped.
std::mutex g_logLock;
int g_logFd = -1;
// Lines the file could not take (a full disk, a file size limit) since the
// last one it took.
unsigned long long g_dropped = 0;

// Longer lines are cut; the line feed always stays.
constexpr size_t kMaxLine = 1024;

// The program that says KY_TELL lines on standard error (TellStandardError).
char g_tellProgram[64] = {};

constexpr struct {
  const char* name;
  LogLevel level;
} kLevelNames[] = {
    {"error", LogLevel::kError}, {"warn", LogLevel::kWarn}, {"info", LogLevel::kInfo}};

char LevelLetter(LogLevel level) {
  switch (level) {
    case LogLevel::kError:
      return 'E';
    case LogLevel::kWarn:
      return 'W';
    default:
      return 'I';
  }
}

// "FILE" or "FILE,LEVEL"; false for an empty file or an unknown level.
bool ParseSetting(const std::string& value, std::string* file, LogLevel* level) {
  *file = value;
  *level = LogLevel::kInfo;
  const size_t comma = value.rfind(',');
  if (comma != std::string::npos) {
    const std::string name = value.substr(comma + 1);
    bool known = false;
    for (const auto& entry : kLevelNames) {
      if (name == entry.name) {
        *level = entry.level;
        known = true;
      }
    }
    if (!known) return false;
    file->resize(comma);
  }
  return !file->empty();
}

// Reads the setting when the library loads, so that the first catch of the
// process already finds the log open.
const struct LoadTimeOpen {
  LoadTimeOpen() { OpenLogFromEnvironment(); }
} g_loadTimeOpen;

}  // namespace

void TellStandardError(const char* program) {
  if (program == nullptr) {
    detail::g_telling.store(false, std::memory_order_release);
    return;
  }
  std::snprintf(g_tellProgram, sizeof g_tellProgram, "%s", program);
  detail::g_telling.store(true, std::memory_order_release);
}

void OpenLogFromEnvironment() {
  std::lock_guard lock(g_logLock);
  detail::g_logLevel.store(0, std::memory_order_relaxed);
  if (g_logFd >= 0) ::close(g_logFd);
  g_logFd = -1;
  const char* value = std::getenv("KYVIDEO_LOG");
  if (value == nullptr || *value == '\0') return;
  std::string file;
  LogLevel level = LogLevel::kInfo;
  if (!ParseSetting(value, &file, &level)) {
    std::fprintf(stderr, "KYVIDEO_LOG: expected FILE or FILE,LEVEL (error, warn or info)\n");
    return;
  }
  // The person running the program names it: a path of this machine, not
  // one of the drives a page sees. Appending only; readable by its owner.
  // Only a regular file, checked on the descriptor: the open never waits (a
  // FIFO without a reader), and nothing but a file can hold up a caller
  // under the lock (a FIFO whose reader stops reading).
  const int fd =
      ::open(file.c_str(),
             O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW, 0600);
  if (fd < 0) {
    const int error = errno;
    if (error == ELOOP) {
      std::fprintf(stderr, "KYVIDEO_LOG: %s is a symbolic link, not a file\n", file.c_str());
    } else if (error == ENXIO) {
      std::fprintf(stderr, "KYVIDEO_LOG: %s is not a regular file\n", file.c_str());
    } else {
      std::fprintf(stderr, "KYVIDEO_LOG: cannot open %s: %s\n", file.c_str(), std::strerror(error));
    }
    return;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    std::fprintf(stderr, "KYVIDEO_LOG: %s is not a regular file\n", file.c_str());
    return;
  }
  g_logFd = fd;
  g_dropped = 0;
  detail::g_logLevel.store(static_cast<int>(level), std::memory_order_relaxed);
}

namespace detail {

namespace {

// The line's time, thread, level and place, then the text, cut to the
// line's size; every line feed of the text a blank, the line feed at its
// end. Returns its length.
size_t FormatLineV(char (&line)[kMaxLine], LogLevel level, const char* where, const char* format,
                   va_list args) noexcept {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  tm utc{};
  ::gmtime_r(&now.tv_sec, &utc);
  int used = std::snprintf(
      line, sizeof line, "%04d-%02d-%02dT%02d:%02d:%02d.%03ldZ %ld %c %s: ", utc.tm_year + 1900,
      utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, now.tv_nsec / 1000000L,
      static_cast<long>(::syscall(SYS_gettid)), LevelLetter(level), where ? where : "?");
  size_t length = used < 0 ? 0 : std::min(static_cast<size_t>(used), sizeof line - 1);
  const int added = std::vsnprintf(line + length, sizeof line - length, format, args);
  if (added > 0) length = std::min(length + static_cast<size_t>(added), sizeof line - 1);
  // The text ends before any line feed of its own: one entry, one line.
  for (size_t i = 0; i < length; ++i) {
    if (line[i] == '\n' || line[i] == '\r') line[i] = ' ';
  }
  line[length++] = '\n';
  return length;
}

size_t FormatLine(char (&line)[kMaxLine], LogLevel level, const char* where, const char* format,
                  ...) noexcept __attribute__((format(printf, 4, 5)));
size_t FormatLine(char (&line)[kMaxLine], LogLevel level, const char* where, const char* format,
                  ...) noexcept {
  va_list args;
  va_start(args, format);
  const size_t length = FormatLineV(line, level, where, format, args);
  va_end(args);
  return length;
}

// One write per line on an append-only descriptor, never retried: a line
// the file does not take at once is dropped (g_logLock held).
bool WriteAll(const char* line, size_t length) noexcept {
  return ::write(g_logFd, line, length) == static_cast<ssize_t>(length);
}

// Writes a formatted line to the file, after the count of lines it did not
// take before.
void WriteFormatted(const char* line, size_t length) noexcept {
  std::lock_guard lock(g_logLock);
  if (g_logFd < 0) return;
  if (g_dropped > 0) {
    // The file takes lines again: say first how many it did not take.
    char note[kMaxLine];
    const size_t noteLength = FormatLine(
        note, LogLevel::kWarn, "log", "%llu lines dropped: the file did not take them", g_dropped);
    if (!WriteAll(note, noteLength)) {
      ++g_dropped;
      return;
    }
    g_dropped = 0;
  }
  if (!WriteAll(line, length)) ++g_dropped;
}

// A character a terminal would act on, or that would end a line.
bool IsControl(char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }

}  // namespace

void WriteLogLine(LogLevel level, const char* where, const char* format, ...) noexcept {
  char line[kMaxLine];
  va_list args;
  va_start(args, format);
  const size_t length = FormatLineV(line, level, where, format, args);
  va_end(args);
  WriteFormatted(line, length);
}

void TellLine(LogLevel level, const char* where, const char* format, ...) noexcept {
  char text[kMaxLine];
  va_list args;
  va_start(args, format);
  const int written = std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  if (written < 0) return;
  // Names from outside (an address, a file) are shown, never acted on.
  for (char* c = text; *c; ++c) {
    if (IsControl(*c)) *c = '?';
  }
  if (LogOn(level)) {
    char line[kMaxLine];
    WriteFormatted(line, FormatLine(line, level, where, "%s", text));
  }
  if (g_telling.load(std::memory_order_acquire)) {
    char said[kMaxLine + sizeof g_tellProgram + 4];
    const int length = std::snprintf(said, sizeof said, "%s: %s\n", g_tellProgram, text);
    if (length <= 0) return;
    size_t size = static_cast<size_t>(length);
    if (size >= sizeof said) {
      size = sizeof said - 1;
      said[size - 1] = '\n';
    }
    const ssize_t ignored = ::write(STDERR_FILENO, said, size);
    (void)ignored;
  }
}

void WriteCaughtLine(const char* where) noexcept {
  try {
    const std::exception_ptr caught = std::current_exception();
    if (!caught) {
      WriteLogLine(LogLevel::kError, where, "caught: no exception");
      return;
    }
    std::rethrow_exception(caught);
  } catch (const std::exception& e) {
    int status = -1;
    char* type = abi::__cxa_demangle(typeid(e).name(), nullptr, nullptr, &status);
    WriteLogLine(LogLevel::kError, where, "caught %s: %.300s",
                 status == 0 && type ? type : typeid(e).name(), e.what());
    std::free(type);
  } catch (...) {
    WriteLogLine(LogLevel::kError, where, "caught an exception of unknown type");
  }
}

}  // namespace detail
}  // namespace kyplat
