#include "platform/vavedi/group_play.h"

#include <algorithm>
#include <atomic>
#include <chrono>

#include "platform/vavedi/VaVedi.h"
#include "platform/vavedi/play_instance.h"

namespace vavedi_standin {
namespace {

// How long the clock waits for a member's first frames or for a member that
// ran dry before it goes on without it.
constexpr std::int64_t kHoldMs = 2000;
// In real time the clock looks again at least this often.
constexpr std::int64_t kMaxSleepMs = 200;

std::atomic<bool> g_manual{false};
std::atomic<std::int64_t> g_manualNow{0};

struct Speed {
  int mode;
  int num;
  int den;
};
constexpr Speed kSpeeds[] = {{1, 1, 1},  {16, 2, 1}, {17, 4, 1}, {18, 8, 1}, {19, 16, 1},
                             {20, 1, 2}, {21, 1, 4}, {22, 1, 8}, {23, 1, 16}};

}  // namespace

std::int64_t WallNowMs() {
  if (g_manual.load()) return g_manualNow.load();
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

bool ManualWall() { return g_manual.load(); }

void SetManualWall(bool manual) {
  g_manualNow.store(0);
  g_manual.store(manual);
}

void AdvanceManualWall(std::int64_t ms) {
  if (g_manual.load() && ms > 0) g_manualNow.fetch_add(ms);
}

PlaySync::PlaySync(bool group, std::weak_ptr<PlayInstance> owner)
    : group_(group), owner_(std::move(owner)) {}

void PlaySync::Add(const std::shared_ptr<PlayInstance>& member) {
  std::lock_guard lock(mu_);
  for (const auto& m : members_)
    if (m.lock() == member) return;
  members_.push_back(member);
  endPosted_ = false;
}

void PlaySync::Remove(const PlayInstance* member) {
  std::lock_guard lock(mu_);
  members_.erase(std::remove_if(members_.begin(), members_.end(),
                                [&](const auto& m) {
                                  const auto locked = m.lock();
                                  return !locked || locked.get() == member;
                                }),
                 members_.end());
}

std::vector<std::shared_ptr<PlayInstance>> PlaySync::Members() {
  std::lock_guard lock(mu_);
  std::vector<std::shared_ptr<PlayInstance>> out;
  for (const auto& m : members_)
    if (auto locked = m.lock()) out.push_back(std::move(locked));
  return out;
}

void PlaySync::SetStarted(bool started) {
  std::lock_guard lock(mu_);
  started_ = started;
  anchored_ = false;
  waitSince_ = kNever;
  starveSince_ = kNever;
  endPosted_ = false;
  allEnded_ = false;
}

bool PlaySync::SetMode(int mode) {
  const std::int64_t now = WallNowMs();
  std::lock_guard lock(mu_);
  const std::int64_t t = anchored_ ? TimeAt(now) : 0;
  if (mode == 2) {
    // Resync: every member drops what it buffered and the clock takes the
    // time of the frames that come next.
    anchored_ = false;
    waitSince_ = kNever;
  } else if (mode == 3) {
    paused_ = true;
  } else if (mode == 4) {
    paused_ = false;
  } else {
    const Speed* speed = nullptr;
    for (const Speed& s : kSpeeds)
      if (s.mode == mode) speed = &s;
    if (!speed) return false;
    num_ = speed->num;
    den_ = speed->den;
    paused_ = false;
  }
  mode_ = mode;
  if (anchored_) Anchor(t, now);
  return true;
}

int PlaySync::mode() {
  std::lock_guard lock(mu_);
  return mode_;
}

std::int64_t PlaySync::TimeAt(std::int64_t now) const {
  if (paused_) return anchorMedia_;
  return anchorMedia_ + (now - anchorWall_) * num_ / den_;
}

void PlaySync::Anchor(std::int64_t media, std::int64_t now) {
  anchored_ = true;
  anchorMedia_ = media;
  anchorWall_ = now;
}

std::optional<std::int64_t> PlaySync::ClockTime(std::int64_t now) {
  std::lock_guard lock(mu_);
  if (!started_ || !anchored_ || allEnded_) return std::nullopt;
  return TimeAt(now);
}

std::int64_t PlaySync::Schedule() {
  std::vector<std::shared_ptr<PlayInstance>> members;
  std::int64_t next = kNever;
  {
    std::lock_guard lock(mu_);
    // Read under the lock: a schedule that waited for it must not apply a
    // time older than one that ran before it.
    const std::int64_t now = WallNowMs();
    if (!started_) return kNever;
    for (const auto& m : members_)
      if (auto locked = m.lock()) members.push_back(std::move(locked));
    std::vector<MemberView> views;
    views.reserve(members.size());
    for (const auto& m : members) views.push_back(m->View());
    bool anyActive = false, allEnded = true, anyResync = false, allReady = true, starved = false;
    std::int64_t lastShown = std::numeric_limits<std::int64_t>::min();
    std::int64_t minFront = kNever, minFrame = kNever;
    for (const MemberView& v : views) {
      if (!v.active) continue;
      anyActive = true;
      if (v.ended) continue;
      allEnded = false;
      anyResync = anyResync || v.resync;
      if (v.hasShown) lastShown = std::max(lastShown, v.shownMs);
      if (!v.hasFront) {
        allReady = false;
        starved = true;
        continue;
      }
      minFront = std::min(minFront, v.frontMs);
      if (!v.frontIsEnd) minFrame = std::min(minFrame, v.frontMs);
    }
    if (!anyActive) return kNever;
    allEnded_ = allEnded;
    if (allEnded) {
      if (group_ && !endPosted_) {
        // Posted under the lock: a schedule that finds it posted finds the
        // notice queued.
        endPosted_ = true;
        if (auto owner = owner_.lock()) owner->PostNotice(VAVEDI_NOTICE_PLAY_ENDED);
      }
    } else {
      bool clearResync = false;
      if (!anchored_ || anyResync) {
        // Wait for every member's next frame (or for the hold to run out).
        if (waitSince_ == kNever) waitSince_ = now;
        if (!allReady && now - waitSince_ < kHoldMs) {
          for (const auto& m : members) m->ApplyTarget(std::nullopt, false);
          return ManualWall() ? kNever : waitSince_ + kHoldMs;
        }
        if (minFront == kNever) return kNever;  // nothing anywhere yet: frames wake the members
        Anchor(minFrame != kNever ? minFrame : minFront, now);
        waitSince_ = kNever;
        starveSince_ = kNever;
        clearResync = true;
      } else if (!paused_) {
        std::int64_t t = TimeAt(now);
        if (starved) {
          // A member waits for data: the clock holds for it a while.
          if (starveSince_ == kNever) starveSince_ = now;
          if (now - starveSince_ < kHoldMs) {
            Anchor(t, now);
            next = ManualWall() ? kNever : starveSince_ + kHoldMs;
          }
        } else {
          starveSince_ = kNever;
          // Once the clock has passed the last picture shown.
          if (minFront != kNever && allReady && t > lastShown &&
              (minFront > t + kGapMs ||
               (minFrame != kNever && minFrame < t - kGapMs && minFront < t - kGapMs))) {
            Anchor(minFrame != kNever ? minFrame : minFront, now);  // a gap every member has
          }
        }
      }
      const std::int64_t t = TimeAt(now);
      for (const auto& m : members) m->ApplyTarget(t, clearResync);
      if (!paused_ && !ManualWall()) {
        for (const MemberView& v : views) {
          if (!v.active || v.ended || !v.hasFront || v.frontMs <= t) continue;
          const std::int64_t due = anchorWall_ + (v.frontMs - anchorMedia_) * den_ / num_;
          next = std::min(next, due);
        }
        next = std::min(next, now + kMaxSleepMs);
      }
    }
  }
  return next;
}

}  // namespace vavedi_standin
