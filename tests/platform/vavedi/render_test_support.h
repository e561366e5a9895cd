// Frames of the simulated format, a window that records the player's
// notices, and a fixture with the player started.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/gdi/wingdi.h"
#include "platform/sim/sim_frame.h"
#include "platform/vavedi/VaVediTestControl.h"
#include "platform/win/cwnd.h"

namespace vavedi_render_test {

struct FrameShape {
  uint32_t channel = 0;
  uint32_t frameNumber = 0;
  uint8_t streamType = 0;
  uint16_t width = 1920;
  uint16_t height = 1080;
  uint32_t payload = 600;
  uint64_t timeStampMs = 1700000000000ull;
};

// One whole frame: header, then payload bytes equal to the frame number's low byte.
inline std::vector<uint8_t> MakeFrame(const FrameShape& s) {
  DaDedSimFrameHeader h{};
  h.magic = DADED_SIM_FRAME_MAGIC;
  h.headerSize = DADED_SIM_FRAME_HEADER_SIZE;
  h.streamType = s.streamType;
  h.keyFrame = s.frameNumber % 25 == 0 ? 1 : 0;
  h.channel = s.channel;
  h.width = s.width;
  h.height = s.height;
  h.timeStampMs = s.timeStampMs + s.frameNumber * 40ull;
  h.frameNumber = s.frameNumber;
  h.payloadLength = s.payload;
  std::vector<uint8_t> frame(sizeof h + s.payload, static_cast<uint8_t>(s.frameNumber & 0xFF));
  std::memcpy(frame.data(), &h, sizeof h);
  return frame;
}

// One whole camera frame of session 1: header, then the payload (its first
// config bytes the codec's configuration), frames 40 ms apart.
struct CameraShape {
  uint8_t codec = DADED_CODEC_H264;
  bool key = true;
  uint16_t width = 176;
  uint16_t height = 144;
  uint32_t frameNumber = 0;
  uint32_t config = 0;
};

inline std::vector<uint8_t> MakeCameraFrame(const CameraShape& s,
                                            const std::vector<uint8_t>& payload) {
  DaDedCameraFrameHeader h{};
  h.magic = DADED_CAMERA_FRAME_MAGIC;
  h.headerSize = DADED_CAMERA_FRAME_HEADER_SIZE;
  h.keyFrame = s.key ? 1 : 0;
  h.width = s.width;
  h.height = s.height;
  h.frameNumber = s.frameNumber;
  h.payloadLength = static_cast<uint32_t>(payload.size());
  h.codec = s.codec;
  h.configLength = s.config;
  h.ptsUs = h.dtsUs = 40000LL * s.frameNumber;
  h.session = 1;
  std::vector<uint8_t> frame(sizeof h);
  std::memcpy(frame.data(), &h, sizeof h);
  frame.insert(frame.end(), payload.begin(), payload.end());
  return frame;
}

inline int Input(VaVediHandle instance, const std::vector<uint8_t>& frame) {
  return VaVediInputNetFrame(instance, frame.data(), static_cast<unsigned>(frame.size()));
}

struct Notice {
  WPARAM wParam;
  LPARAM lParam;
};

// A visible top-level window that keeps the notices (message 1027) it gets.
class NoticeWindow : public CWnd {
 public:
  static constexpr UINT kMessage = 1027;

  NoticeWindow(int width, int height) {
    CreateEx(0, WS_VISIBLE, RECT{0, 0, width, height}, nullptr);
  }
  ~NoticeWindow() override { DestroyWindow(); }
  std::vector<Notice> Notices() {
    std::lock_guard lock(mu_);
    return notices_;
  }
  void Clear() {
    std::lock_guard lock(mu_);
    notices_.clear();
  }

 protected:
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override {
    if (msg == kMessage) {
      std::lock_guard lock(mu_);
      notices_.push_back({wParam, lParam});
      return 0;
    }
    return CWnd::WindowProc(msg, wParam, lParam);
  }

 private:
  std::mutex mu_;
  std::vector<Notice> notices_;
};

inline VaVediTestInstanceInfo Info(VaVediHandle instance) {
  VaVediTestInstanceInfo info{};
  EXPECT_EQ(VaVediTestGetInstanceInfo(instance, &info), 1);
  return info;
}

// The card drawn at rect of the picture; ok false when none was read.
struct ReadBack {
  bool ok = false;
  VaVediTestCard card{};
};
inline ReadBack ReadCardAt(const kyplat::Pixels& pixels, const int rect[4]) {
  ReadBack r;
  if (pixels.width == 0) return r;
  r.ok = VaVediTestReadCard(pixels.argb.data(), pixels.width, rect, &r.card) == 1;
  return r;
}

constexpr unsigned kWaitMs = 10000;  // only reached when something is broken

class PlayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    VaVediTestReset();
    ASSERT_EQ(VaVediInitPlayLib(0, 0, "/tmp/"), VAVEDI_OK);
  }
  void TearDown() override {
    VaVediDeinitPlayLib();
    VaVediTestReset();
  }
  // A live instance bound to the window and started.
  VaVediHandle Playing(HWND window, int kind = VAVEDI_KIND_LIVE) {
    const VaVediHandle instance = VaVediCreatePlayInstance(kind);
    EXPECT_NE(instance, 0u);
    EXPECT_EQ(VaVediSetPlayWnd(instance, window), VAVEDI_OK);
    EXPECT_EQ(VaVediStartPlay(instance), VAVEDI_OK);
    return instance;
  }
};

}  // namespace vavedi_render_test
