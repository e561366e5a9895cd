// PNG resources of the module by resource id: each is a file of resources/png
// (beside the module in a build, or in the source tree for tests).
#pragma once

#include <cstddef>

struct PngResource {
  int id;
  const char* file;
};

inline constexpr PngResource kPngResources[] = {
    {223, "loading.png"},       // shown while a stream connects
    {235, "signal_green.png"},  // 50 x 20 badge
    {236, "signal_red.png"},    // 50 x 20 badge
};

// Null for an id without a picture.
inline const char* PngResourceFile(int id) {
  for (const PngResource& resource : kPngResources)
    if (resource.id == id) return resource.file;
  return nullptr;
}
