// The play buffer of one instance: frames copied in on the feeding thread and
// taken out on the render thread, up to a number of frames. Buffers of
// rendered frames are kept for reuse, so a steady stream allocates nothing.
// Not locked: the owning instance locks around every call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

namespace vavedi_standin {

class FrameQueue {
 public:
  using Frame = std::vector<std::uint8_t>;

  explicit FrameQueue(std::size_t capacity) : capacity_(capacity) {}

  bool Full() const { return frames_.size() >= capacity_; }
  bool Empty() const { return frames_.empty(); }
  std::size_t Size() const { return frames_.size(); }
  std::size_t Capacity() const { return capacity_; }
  void SetCapacity(std::size_t capacity) { capacity_ = capacity; }

  // Copies the bytes in; false when full.
  bool Push(const void* data, std::size_t length);
  // The oldest frame; the queue must not be empty.
  Frame Pop();
  const Frame& Front() const { return frames_.front(); }
  // Gives a frame's buffer back for reuse.
  void Recycle(Frame frame);
  void Clear();

 private:
  static constexpr std::size_t kSpareBuffers = 8;

  std::size_t capacity_;
  std::deque<Frame> frames_;
  std::vector<Frame> spare_;
};

}  // namespace vavedi_standin
