// The play clock of recorded video. A record instance plays by its own clock;
// a synchronised group (an instance of kind 4) has one clock for all the
// record instances added to it, so their played times stay within a frame
// interval of each other. The clock holds its time while it waits for the
// first frames of every member (at the start and after a resync), while a
// member's buffer runs dry, and jumps over gaps that every member has.
#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace vavedi_standin {

class PlayInstance;

// The time the play clocks run on: this machine's monotonic clock in ms, or
// a manual one that tests move.
std::int64_t WallNowMs();
bool ManualWall();
void SetManualWall(bool manual);
void AdvanceManualWall(std::int64_t ms);

constexpr std::int64_t kNever = std::numeric_limits<std::int64_t>::max();
// A jump in the frames' times larger than this is a gap (or a new position):
// the clock moves to the next frame at once instead of waiting through it,
// and a member the clock passes by this much shows nothing until it has
// frames again.
constexpr std::int64_t kGapMs = 1000;

// What a member shows the clock, read under the member's own lock.
struct MemberView {
  bool active = false;    // started and not stopped
  bool ended = false;     // played its end of stream
  bool hasFront = false;  // a frame (or the end) waits in its buffer
  bool frontIsEnd = false;
  std::int64_t frontMs = 0;
  bool resync = false;  // waits for the clock to take its next frame's time
  bool hasShown = false;
  std::int64_t shownMs = 0;  // the last frame shown
};

class PlaySync : public std::enable_shared_from_this<PlaySync> {
 public:
  // A group posts the end of play itself (owner: the group instance).
  PlaySync(bool group, std::weak_ptr<PlayInstance> owner);

  bool group() const { return group_; }
  void Add(const std::shared_ptr<PlayInstance>& member);
  void Remove(const PlayInstance* member);
  std::vector<std::shared_ptr<PlayInstance>> Members();
  void SetStarted(bool started);
  // A play mode (VaVediSetPlayMode): false for an unknown mode.
  bool SetMode(int mode);
  int mode();

  // Moves the clock to now and hands every member the time up to which it
  // shows frames. Any thread without a member's lock. Answers when to look
  // again (wall ms) or kNever.
  std::int64_t Schedule();
  // Runs fn under the clock's lock: a member's resync then falls wholly
  // before or after a schedule's look at the members.
  template <class Fn>
  void Locked(Fn&& fn) {
    std::lock_guard lock(mu_);
    fn();
  }
  // The clock's time in ms, when it runs; nothing once every member played
  // its end (the clock stops there).
  std::optional<std::int64_t> ClockTime(std::int64_t now);

 private:
  std::int64_t TimeAt(std::int64_t now) const;  // mu_ held, anchored
  void Anchor(std::int64_t media, std::int64_t now);

  const bool group_;
  const std::weak_ptr<PlayInstance> owner_;
  std::mutex mu_;
  std::vector<std::weak_ptr<PlayInstance>> members_;  // members own the sync
  bool started_ = false;
  bool anchored_ = false;
  std::int64_t anchorMedia_ = 0;
  std::int64_t anchorWall_ = 0;
  int num_ = 1;  // speed num / den
  int den_ = 1;
  bool paused_ = false;
  int mode_ = 1;
  std::int64_t waitSince_ = kNever;    // waiting for first frames
  std::int64_t starveSince_ = kNever;  // a member ran dry
  bool endPosted_ = false;
  bool allEnded_ = false;  // the last schedule found every active member ended
};

}  // namespace vavedi_standin
