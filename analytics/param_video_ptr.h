// Ownership of an editor page: its deletion first takes the page's draw
// callback off every pane and stops their streams (CParamVideo::CloseAll),
// so the render thread is done with the page before any of it goes.
#pragma once

#include <memory>

class CParamVideo;

struct ParamVideoDeleter {
  void operator()(CParamVideo* page) const;
};
using ParamVideoPtr = std::unique_ptr<CParamVideo, ParamVideoDeleter>;
