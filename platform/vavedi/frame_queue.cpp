/*
 * Push copies each frame into a kept spare buffer when there is one; Pop hands out the oldest
 * frame, and Recycle keeps up to eight buffers for reuse.
 */
#include "platform/vavedi/frame_queue.h"

#include <cstring>
#include <utility>

namespace vavedi_standin {

bool FrameQueue::Push(const void* data, std::size_t length) {
  if (Full()) return false;
  Frame frame;
  if (!spare_.empty()) {
    frame = std::move(spare_.back());
    spare_.pop_back();
  }
  // A reused buffer keeps its capacity, so a frame no larger than an earlier one allocates
  // nothing.
  frame.resize(length);
  if (length > 0) std::memcpy(frame.data(), data, length);
  frames_.push_back(std::move(frame));
  return true;
}

FrameQueue::Frame FrameQueue::Pop() {
  Frame frame = std::move(frames_.front());
  frames_.pop_front();
  return frame;
}

void FrameQueue::Recycle(Frame frame) {
  if (spare_.size() < kSpareBuffers) spare_.push_back(std::move(frame));
}

void FrameQueue::Clear() {
  while (!frames_.empty()) Recycle(Pop());
}

}  // namespace vavedi_standin
