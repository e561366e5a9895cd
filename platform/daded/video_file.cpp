#include "platform/daded/video_file.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <list>
#include <map>
#include <mutex>
#include <tuple>

#include "platform/sim/card_encoder.h"
#include "platform/sim/codecs.h"
#include "platform/sim/video_muxer.h"
#include "platform/sys/new_file.h"

namespace daded_standin {
namespace {

// Encoded segments the device keeps; the oldest go first past this size.
constexpr std::uint64_t kCacheBytes = 64u << 20;

struct Cache {
  std::mutex mu;
  std::map<RecordingKey, std::shared_ptr<const EncodedRecording>> entries;
  std::list<RecordingKey> order;  // oldest first
  std::uint64_t bytes = 0;
};

Cache& TheCache() {
  static Cache* cache = new Cache;  // library threads may outlive exit
  return *cache;
}

// The recorded moment `offset` ms into the pieces laid end to end.
std::int64_t RecordedTime(const RecordingKey& key, std::int64_t offset) {
  for (const auto& [begin, end] : key.pieces) {
    if (offset < end - begin) return begin + offset;
    offset -= end - begin;
  }
  return key.pieces.empty() ? 0 : key.pieces.back().second;
}

std::shared_ptr<EncodedRecording> Encode(const RecordingKey& key) {
  std::int64_t durationMs = 0;
  for (const auto& [begin, end] : key.pieces) {
    if (end <= begin) return nullptr;
    durationMs += end - begin;
  }
  if (durationMs <= 0 || key.width < 16 || key.height < 16 || key.fps < 1 || key.maxFrames < 1)
    return nullptr;
  const std::int64_t frames = std::clamp<std::int64_t>((durationMs * key.fps + 500) / 1000, 1,
                                                       static_cast<std::int64_t>(key.maxFrames));
  const kysim::Codecs* codecs = kysim::LoadCodecs();
  if (!codecs) return nullptr;
  auto rec = std::make_shared<EncodedRecording>();
  rec->width = key.width;
  rec->height = key.height;
  // Every frame lasts durationMs / frames: the video lasts what was recorded.
  codecs->reduce(durationMs, frames * 1000, 65535, &rec->timeBaseNum, &rec->timeBaseDen);

  constexpr int kGop = 10;
  kysim::CardEncoder encoder;
  if (!encoder.Open(key.width, key.height, rec->timeBaseNum, rec->timeBaseDen, kGop))
    return nullptr;
  rec->extradata = encoder.Extradata();
  std::vector<kysim::VideoPacket> packets;
  bool ok = true;
  for (std::int64_t i = 0; ok && i < frames; ++i) {
    DaDedSimFrameHeader header{};
    header.magic = DADED_SIM_FRAME_MAGIC;
    header.headerSize = DADED_SIM_FRAME_HEADER_SIZE;
    header.channel = key.channel;
    header.width = static_cast<std::uint16_t>(key.width);
    header.height = static_cast<std::uint16_t>(key.height);
    header.timeStampMs = static_cast<std::uint64_t>(RecordedTime(key, durationMs * i / frames));
    header.frameNumber = static_cast<std::uint32_t>(i);
    header.keyFrame = i % kGop == 0 ? 1 : 0;
    ok = encoder.Encode(header, true, i, &packets);
  }
  ok = ok && encoder.Flush(&packets) && static_cast<std::int64_t>(packets.size()) == frames;
  if (!ok) return nullptr;
  for (const kysim::VideoPacket& p : packets) rec->bytes += p.data.size();
  rec->packets = std::move(packets);
  return rec;
}

}  // namespace

bool RecordingKey::operator<(const RecordingKey& o) const {
  return std::tie(device, channel, pieces, width, height, fps, maxFrames) <
         std::tie(o.device, o.channel, o.pieces, o.width, o.height, o.fps, o.maxFrames);
}

std::shared_ptr<const EncodedRecording> EncodeRecording(const RecordingKey& key) {
  Cache& cache = TheCache();
  {
    std::lock_guard lock(cache.mu);
    if (auto it = cache.entries.find(key); it != cache.entries.end()) return it->second;
  }
  std::shared_ptr<const EncodedRecording> rec = Encode(key);
  if (!rec) return nullptr;
  std::lock_guard lock(cache.mu);
  if (cache.entries.emplace(key, rec).second) {
    cache.order.push_back(key);
    cache.bytes += rec->bytes;
    while (cache.bytes > kCacheBytes && cache.order.size() > 1) {
      auto oldest = cache.entries.find(cache.order.front());
      cache.bytes -= oldest->second->bytes;
      cache.entries.erase(oldest);
      cache.order.pop_front();
    }
  }
  return rec;
}

std::string ContainerFor(const std::string& path) {
  kysim::VideoContainer container;
  if (!kysim::ContainerOfName(path, &container)) return "m4v";
  return container == kysim::VideoContainer::kAvi ? "avi" : "mp4";
}

// The frames go straight to us from the muxer (direct output) and stay where
// the recording keeps them until they are written; the muxer's own small
// pieces come copied.
// What waits for the file is written with one writev per this many bytes,
// ending on a multiple of it: whole pages, few calls.
constexpr std::size_t kBatch = 1 << 20;
// The muxer's pieces wait here, copied: its buffer is reused.
constexpr std::size_t kStaging = 64 << 10;

struct VideoFileWriter::Impl : kysim::MuxOutput {
  ~Impl() override {
    muxer.Abandon();
    if (fd >= 0) ::close(fd);
  }

  kysim::VideoMuxer muxer;
  int fd = -1;
  bool failed = false;  // a write or seek of the file failed
  int error = 0;        // the system's reason

  // Pending pieces may point into it until they are written.
  std::shared_ptr<const EncodedRecording> rec;
  // The frame being muxed: a piece inside it needs no copy.
  std::uintptr_t frameBegin = 0;
  std::uintptr_t frameEnd = 0;
  std::vector<iovec> pending;  // in file order, from filePos on
  std::size_t pendingBytes = 0;
  std::int64_t filePos = 0;
  std::unique_ptr<std::uint8_t[]> staging = std::make_unique<std::uint8_t[]>(kStaging);
  std::size_t staged = 0;

  bool InStaging(const iovec& v) const {
    const auto at = reinterpret_cast<std::uintptr_t>(v.iov_base);
    const auto base = reinterpret_cast<std::uintptr_t>(staging.get());
    return at >= base && at < base + kStaging;
  }

  // Writes the first amount bytes of what is pending.
  bool WriteOut(std::size_t amount) {
    while (amount > 0) {
      std::size_t n = 0, sum = 0;
      while (n < pending.size() && sum < amount && n < IOV_MAX) sum += pending[n++].iov_len;
      const std::size_t over = sum > amount ? sum - amount : 0;
      pending[n - 1].iov_len -= over;
      const ssize_t w = ::writev(fd, pending.data(), static_cast<int>(n));
      pending[n - 1].iov_len += over;
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) {
        failed = true;
        error = w < 0 ? errno : ENOSPC;
        return false;
      }
      auto done = static_cast<std::size_t>(w);
      amount -= done;
      filePos += w;
      pendingBytes -= done;
      std::size_t whole = 0;
      while (whole < pending.size() && pending[whole].iov_len <= done)
        done -= pending[whole++].iov_len;
      pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(whole));
      if (done > 0) {
        pending.front().iov_base = static_cast<std::uint8_t*>(pending.front().iov_base) + done;
        pending.front().iov_len -= done;
      }
    }
    // Only the recording's own bytes are ever left waiting (see Write).
    staged = 0;
    return true;
  }
  bool WriteAll() { return WriteOut(pendingBytes); }

  bool Write(const std::uint8_t* data, std::size_t size) override {
    if (failed) return false;
    const auto at = reinterpret_cast<std::uintptr_t>(data);
    if (at < frameBegin || at + size > frameEnd) {
      if (size > kStaging - staged && !WriteAll()) return false;
      if (size > kStaging) {
        // Too big to wait: out at once, after what waits (nothing now).
        pending.push_back(iovec{const_cast<std::uint8_t*>(data), size});
        pendingBytes = size;
        return WriteAll();
      }
      std::memcpy(staging.get() + staged, data, size);
      data = staging.get() + staged;
      staged += size;
    }
    pending.push_back(iovec{const_cast<std::uint8_t*>(data), size});
    pendingBytes += size;
    if (pending.size() >= IOV_MAX) return WriteAll();
    if (pendingBytes < kBatch) return true;
    // Up to the file's last whole batch; the rest waits, unless some of it
    // is in the staging, which is then free again only when all is out.
    std::size_t rest = (static_cast<std::uint64_t>(filePos) + pendingBytes) % kBatch;
    std::size_t covered = 0;
    for (auto it = pending.rbegin(); covered < rest; covered += it->iov_len, ++it) {
      if (InStaging(*it)) rest = 0;
    }
    return WriteOut(pendingBytes - rest);
  }
  std::int64_t Seek(std::int64_t offset, int whence) override {
    if (!WriteAll()) return -1;
    const off_t at = ::lseek(fd, static_cast<off_t>(offset), whence);
    if (at < 0) {
      failed = true;
      error = errno;
      return -1;
    }
    filePos = at;
    return at;
  }
  std::int64_t Size() override {
    struct stat st;
    return WriteAll() && ::fstat(fd, &st) == 0 ? st.st_size : -1;
  }
};

VideoFileWriter::VideoFileWriter() = default;
VideoFileWriter::~VideoFileWriter() { Close(); }

void VideoFileWriter::Abandon() { Close(); }

void VideoFileWriter::Close() {
  if (impl_) error_ = impl_->error;
  impl_.reset();
}

int VideoFileWriter::error() const { return impl_ ? impl_->error : error_; }

bool VideoFileWriter::Open(int fd, const std::string& format,
                           std::shared_ptr<const EncodedRecording> recording) {
  Close();
  error_ = 0;
  impl_ = std::make_unique<Impl>();
  impl_->fd = fd;
  if (!recording || fd < 0) return false;
  impl_->rec = std::move(recording);
  const EncodedRecording& rec = *impl_->rec;
  const kysim::VideoContainer container = format == "avi"   ? kysim::VideoContainer::kAvi
                                          : format == "mp4" ? kysim::VideoContainer::kMp4
                                                            : kysim::VideoContainer::kBare;
  kysim::VideoStreamInfo stream;
  stream.width = rec.width;
  stream.height = rec.height;
  stream.timeBaseNum = rec.timeBaseNum;
  stream.timeBaseDen = rec.timeBaseDen;
  stream.extradata = rec.extradata;
  kysim::MuxOptions options;
  options.directFrames = true;
  return impl_->muxer.Open(container, stream, impl_.get(), options);
}

bool VideoFileWriter::Write(std::size_t index) {
  if (!impl_ || index >= impl_->rec->packets.size()) return false;
  const EncodedRecording::Packet& p = impl_->rec->packets[index];
  // The recording's own bytes: they wait in it until they are written.
  impl_->frameBegin = reinterpret_cast<std::uintptr_t>(p.data.data());
  impl_->frameEnd = impl_->frameBegin + p.data.size();
  const bool ok =
      impl_->muxer.Write(p.data.data(), p.data.size(), p.key, static_cast<std::int64_t>(index), 1);
  impl_->frameBegin = impl_->frameEnd = 0;
  return ok && !impl_->failed;
}

bool VideoFileWriter::Finish() {
  if (!impl_) return false;
  bool ok = impl_->muxer.Finish();
  ok = ok && impl_->WriteAll() && !impl_->failed;
  // On the disk before the file takes its name.
  if (ok) {
    impl_->error = kyplat::SyncData(impl_->fd);
    ok = impl_->error == 0;
  }
  if (::close(impl_->fd) != 0 && ok) {
    impl_->error = errno;
    ok = false;
  }
  impl_->fd = -1;
  Close();
  return ok;
}

}  // namespace daded_standin
