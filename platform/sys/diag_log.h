// The diagnostic log: one file of one-line entries, off unless the person
// running the program asks for it with KYVIDEO_LOG=FILE or FILE,LEVEL (error,
// warn or info; info when absent). FILE is a path of this machine, opened for
// appending; only a regular file (not a link, a FIFO or a device) is used.
// Each line holds the UTC time, the thread id, the level, a short place name
// and what happened:
//
//   2026-12-15T12:34:56.789Z 4242 E window: std::exception: bad conversion
//
// error: an exception caught at a boundary (request entry, window procedure,
// worker loop, library callback), the video module not loaded; warn: a
// device library call that failed; info: a request refused on unusable input.
//
// Callers write numbers, place names, fixed reasons and the names a person
// needs to act (an address, a user name, a file): never a request's whole
// text, a password, a key or a stored secret.
//
// KY_TELL lines are those a person can act on (a login refused, a request
// that is not JSON, a folder that cannot be written): logged as any line,
// and in a program that asked for it (the page host, TellStandardError) said
// on standard error as well.
//
// Off, a call costs one relaxed atomic load: KY_LOG does not evaluate its
// arguments, and nothing is formatted or allocated. A line the file does not
// take at once (a full disk) is dropped, never waited for; the next line it
// takes follows a count of those dropped.
#pragma once

#include <atomic>

namespace kyplat {

enum class LogLevel : int { kOff = 0, kError = 1, kWarn = 2, kInfo = 3 };

namespace detail {
extern std::atomic<int> g_logLevel;
extern std::atomic<bool> g_telling;
void WriteLogLine(LogLevel level, const char* where, const char* format, ...) noexcept
    __attribute__((format(printf, 3, 4)));
void TellLine(LogLevel level, const char* where, const char* format, ...) noexcept
    __attribute__((format(printf, 3, 4)));
void WriteCaughtLine(const char* where) noexcept;
}  // namespace detail

inline bool LogOn(LogLevel level) {
  return static_cast<int>(level) <= detail::g_logLevel.load(std::memory_order_relaxed);
}

inline bool TellOn(LogLevel level) {
  return LogOn(level) || detail::g_telling.load(std::memory_order_relaxed);
}

// From here on every KY_TELL line is also written to standard error as
// "PROGRAM: TEXT" (one write a line), whatever KYVIDEO_LOG says: for a
// program that a person runs by hand (the page host), so that what went
// wrong is said where that person looks. Called before threads start; null
// stops it.
void TellStandardError(const char* program);

// Inside a catch block: an error line naming the exception being handled
// (its type when it is a std::exception, with what()).
inline void LogCaught(const char* where) noexcept {
  if (LogOn(LogLevel::kError)) detail::WriteCaughtLine(where);
}

// Reads KYVIDEO_LOG again (the library reads it once when it loads): closes
// the file in use and opens the one named, or leaves the log off. A value it
// cannot use leaves the log off with one line on standard error.
void OpenLogFromEnvironment();

}  // namespace kyplat

// KY_TELL(kWarn, "device", "login to %s:%u: no device answers there (103)", ...)
#define KY_TELL(level, where, ...)                                               \
  do {                                                                           \
    if (::kyplat::TellOn(::kyplat::LogLevel::level))                             \
      ::kyplat::detail::TellLine(::kyplat::LogLevel::level, where, __VA_ARGS__); \
  } while (0)

// KY_LOG(kWarn, "device", "DaDedSetParam type %d failed", type)
#define KY_LOG(level, where, ...)                                                    \
  do {                                                                               \
    if (::kyplat::LogOn(::kyplat::LogLevel::level))                                  \
      ::kyplat::detail::WriteLogLine(::kyplat::LogLevel::level, where, __VA_ARGS__); \
  } while (0)
