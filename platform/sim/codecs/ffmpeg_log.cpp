// FFmpeg's messages into the diagnostic log, and the cap on its allocations.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/sim/codecs/codecs_module.h"
#include "platform/sys/diag_log.h"

extern "C" {
#include <libavutil/log.h>
#include <libavutil/mem.h>
}

namespace kysim {
namespace {

thread_local FfmpegLogWatcher* tWatcher = nullptr;

// A message only ours knows: when it reaches ours, ours is FFmpeg's callback.
constexpr char kMarker[] = "kyvideo: whose log\n";
thread_local bool tMarkerSeen = false;

// Times ours went back in after something else had taken FFmpeg's log.
std::atomic<unsigned> gClaims{0};

// A broken stream can make a decoder complain at every frame: the log takes
// a few lines a second and counts the rest.
constexpr int kLinesPerSecond = 20;

struct Budget {
  std::mutex mu;
  std::chrono::steady_clock::time_point second;
  int used = 0;
  int skipped = 0;
};

// True when a line may be written now; *skipped gets the lines left out
// since the last one written.
bool Take(int* skipped) {
  static auto* budget = new Budget;  // FFmpeg's threads may log during exit
  std::lock_guard lock(budget->mu);
  const auto now = std::chrono::steady_clock::now();
  if (now - budget->second >= std::chrono::seconds(1)) {
    budget->second = now;
    budget->used = 0;
  }
  if (budget->used >= kLinesPerSecond) {
    ++budget->skipped;
    return false;
  }
  ++budget->used;
  *skipped = budget->skipped;
  budget->skipped = 0;
  return true;
}

void OnFfmpegLog(void* context, int level, const char* format, va_list args) {
  if (format == kMarker) {
    tMarkerSeen = true;
    return;
  }
  if (tWatcher) {
    va_list copy;
    va_copy(copy, args);
    tWatcher->Watch(context, level, format, copy);
    va_end(copy);
  }
  if (level > AV_LOG_WARNING) return;
  const bool error = level <= AV_LOG_ERROR;
  if (!kyplat::LogOn(error ? kyplat::LogLevel::kWarn : kyplat::LogLevel::kInfo)) return;
  int skipped = 0;
  if (!Take(&skipped)) return;
  char line[1024];
  int prefix = 1;
  va_list copy;
  va_copy(copy, args);
  av_log_format_line2(context, level, format, copy, line, sizeof line, &prefix);
  va_end(copy);
  static const std::vector<std::string> kNone;
  std::string text = WithoutSecrets(line, tWatcher ? tWatcher->Secrets() : kNone);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  if (text.empty()) return;
  if (skipped > 0) KY_LOG(kInfo, "ffmpeg", "%d messages of FFmpeg left out", skipped);
  if (error) {
    KY_LOG(kWarn, "ffmpeg", "%s", text.c_str());
  } else {
    KY_LOG(kInfo, "ffmpeg", "%s", text.c_str());
  }
}

// Whether FFmpeg's callback is ours now.
bool OursNow() {
  tMarkerSeen = false;
  av_log(nullptr, AV_LOG_TRACE, kMarker);
  return tMarkerSeen;
}

}  // namespace

void RouteFfmpegLog() {
  static const bool routed = [] {
    av_max_alloc(kMaxFfmpegAllocation);
    ClaimFfmpegLog();
    return true;
  }();
  (void)routed;
}

unsigned ClaimFfmpegLog() {
  static auto* claiming = new std::mutex;  // FFmpeg's threads may log during exit
  std::lock_guard lock(*claiming);
  if (OursNow()) return gClaims.load();
  // Counted before ours is back: a session that sees ours again then also
  // sees that it was gone (FfmpegLogIntact).
  const unsigned claim = ++gClaims;
  av_log_set_callback(&OnFfmpegLog);
  if (claim > 1)
    KY_LOG(kInfo, "ffmpeg",
           "FFmpeg's log was taken by something else in this process: taken back (FFmpeg's "
           "messages come here, not to that other callback)");
  return claim;
}

bool FfmpegLogIntact(unsigned claim) {
  // Ours first, then the count: a claim between the two shows in the count.
  return OursNow() && gClaims.load() == claim;
}

WatchFfmpegLog::WatchFfmpegLog(FfmpegLogWatcher* watcher) : previous_(tWatcher) {
  tWatcher = watcher;
}

WatchFfmpegLog::~WatchFfmpegLog() { tWatcher = previous_; }

std::string WithoutSecrets(std::string text, const std::vector<std::string>& secrets) {
  // scheme://user:password@host: the user information goes.
  for (std::size_t at = text.find("://"); at != std::string::npos; at = text.find("://", at + 3)) {
    const std::size_t start = at + 3;
    const std::size_t end = text.find_first_of("/?# '\"\n", start);
    const std::size_t user = text.rfind('@', end == std::string::npos ? text.size() : end - 1);
    if (user != std::string::npos && user >= start) text.erase(start, user + 1 - start);
  }
  for (const std::string& secret : secrets) {
    if (secret.size() < 3) continue;
    for (std::size_t at = text.find(secret); at != std::string::npos;
         at = text.find(secret, at + 3)) {
      text.replace(at, secret.size(), "***");
    }
  }
  return text;
}

}  // namespace kysim
