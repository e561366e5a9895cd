/*
 * Builds the codecs module's table of entry points and hands it out through KySimCodecs, which
 * routes FFmpeg's log on every call. Besides the function pointers, it keeps a process-wide map of
 * session refusals, guarded by a mutex: RefuseSession records a session's reason and
 * TakeSessionRefusal hands it to one reader.
 */
#include "platform/sim/codecs/codecs_module.h"

#include <map>
#include <mutex>

extern "C" {
#include <libavcodec/codec_desc.h>
#include <libavutil/rational.h>
}

namespace kysim {

AVCodecID FfmpegCodec(VideoCodec codec) {
  const AVCodecDescriptor* descriptor = avcodec_descriptor_get_by_name(CodecEntryOf(codec).ffmpeg);
  // A name FFmpeg does not know gives AV_CODEC_ID_NONE instead of failing.
  return descriptor ? descriptor->id : AV_CODEC_ID_NONE;
}

namespace {

// Refusals the readers have not taken yet; a session that ended before its
// reader looked leaves its refusal here, so the oldest go past a few.
struct SessionRefusals {
  std::mutex mu;
  std::map<std::uint32_t, std::string> why;
};
SessionRefusals& Refusals() {
  static auto* refusals = new SessionRefusals;  // readers may outlive exit
  return *refusals;
}

void RefuseSession(std::uint32_t session, const std::string& why) {
  SessionRefusals& refusals = Refusals();
  std::lock_guard lock(refusals.mu);
  // The map is ordered by session number, so the lowest-numbered refusal is dropped first, holding
  // the map near 64 entries.
  if (refusals.why.size() >= 64) refusals.why.erase(refusals.why.begin());
  refusals.why[session] = why;
}

bool TakeSessionRefusal(std::uint32_t session, std::string* why) {
  SessionRefusals& refusals = Refusals();
  std::lock_guard lock(refusals.mu);
  const auto it = refusals.why.find(session);
  if (it == refusals.why.end()) return false;
  *why = std::move(it->second);
  refusals.why.erase(it);
  return true;
}

void Reduce(std::int64_t num, std::int64_t den, std::int64_t max, int* outNum, int* outDen) {
  // av_reduce divides out common factors and keeps both results within max; for example, 60/2
  // becomes 30/1.
  av_reduce(outNum, outDen, num, den, max);
}

// The initializer is positional, so the pointers must stay in the order of the Codecs fields.
constexpr Codecs kCodecs = {
    kCodecsVersion,      &NewPictureEncoder, &NewContainerWriter, &Reduce,
    &OpenCamera,         &NewVideoDecoder,   &NewPictureScaler,   &RefuseSession,
    &TakeSessionRefusal, &PictureMemoryTaken};

}  // namespace
}  // namespace kysim

extern "C" __attribute__((visibility("default"))) const kysim::Codecs* KySimCodecs() {
  // Routing the log here means it is in place before any entry point from the table is called.
  kysim::RouteFfmpegLog();
  return &kysim::kCodecs;
}
