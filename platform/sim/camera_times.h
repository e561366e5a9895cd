// A camera's picture times, mended. RTP carries each picture's presentation
// time on the camera's clock; some cameras' clocks stand still (every
// picture at one time), go back or jump. A picture whose step from the one
// before disagrees with the step of its arrival by more than a second (and
// the B-frames' reordering) takes its time from the stream's rate (as many
// frame periods as its arrival step holds, at least one) or, when the rate is
// unknown, from its arrival; the camera's times after it go on from there.
// Header-only: the codecs module, which links nothing of ours, uses it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>

namespace kysim {

class CameraTimes {
 public:
  // periodUs: one frame at the stream's rate, 0 when unknown; reorder: the
  // frames B-frames move at most.
  CameraTimes(std::int64_t periodUs, int reorder)
      : periodUs_(std::max<std::int64_t>(periodUs, 0)),
        toleranceUs_(kToleranceUs + (std::max(reorder, 0) + 1) * periodUs_) {}

  // The next picture's presentation time in decode order, microseconds on
  // the session's clock: rtpUs is the camera's (none: it gave none),
  // arrivalUs when it came, on a steady clock.
  std::int64_t Next(std::optional<std::int64_t> rtpUs, std::int64_t arrivalUs) {
    std::int64_t out = 0;
    if (!started_) {
      started_ = true;
      out = rtpUs.value_or(0);
    } else {
      const std::int64_t arrivalStep = arrivalUs - lastArrivalUs_;
      const bool plausible = rtpUs && lastRtpUs_ && *rtpUs != *lastRtpUs_ &&
                             Distance(*rtpUs - *lastRtpUs_, arrivalStep) <= toleranceUs_;
      if (plausible) {
        out = *rtpUs + offsetUs_;
      } else {
        out = lastUs_ + MendedStep(arrivalStep);
        mended_ = true;
      }
    }
    if (rtpUs) offsetUs_ = out - *rtpUs;
    lastRtpUs_ = rtpUs;
    lastArrivalUs_ = arrivalUs;
    lastUs_ = out;
    return out;
  }

  // Any time was not the camera's own.
  bool mended() const { return mended_; }

 private:
  static constexpr std::int64_t kToleranceUs = 1000000;
  static constexpr std::int64_t kMinStepUs = 1000;

  static std::int64_t Distance(std::int64_t a, std::int64_t b) { return a > b ? a - b : b - a; }

  std::int64_t MendedStep(std::int64_t arrivalStep) const {
    if (periodUs_ == 0) return std::max(arrivalStep, kMinStepUs);
    const std::int64_t frames = (arrivalStep + periodUs_ / 2) / periodUs_;
    return std::max<std::int64_t>(frames, 1) * periodUs_;
  }

  const std::int64_t periodUs_;
  const std::int64_t toleranceUs_;
  bool started_ = false;
  bool mended_ = false;
  std::optional<std::int64_t> lastRtpUs_;
  std::int64_t lastArrivalUs_ = 0;
  std::int64_t lastUs_ = 0;
  std::int64_t offsetUs_ = 0;  // the camera's time to the session's
};

}  // namespace kysim
