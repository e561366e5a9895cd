#include "platform/sim/codecs/codecs_module.h"

extern "C" {
#include <libavutil/rational.h>
}

namespace kysim {
namespace {

void Reduce(std::int64_t num, std::int64_t den, std::int64_t max, int* outNum, int* outDen) {
  av_reduce(outNum, outDen, num, den, max);
}

constexpr Codecs kCodecs = {kCodecsVersion, &NewPictureEncoder, &NewContainerWriter, &Reduce};

}  // namespace
}  // namespace kysim

extern "C" __attribute__((visibility("default"))) const kysim::Codecs* KySimCodecs() {
  return &kysim::kCodecs;
}
