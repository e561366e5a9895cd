// The on-screen text items of one play instance: 36 slots that the owner
// sets and removes, drawn over every rendered picture.
#pragma once

#include <array>
#include <mutex>

#include "platform/gdi/wingdi.h"
#include "platform/vavedi/VaVedi.h"

namespace vavedi_standin {

class OsdTable {
 public:
  // False for a slot outside 0 to 35 or a null item.
  bool Set(int slot, const VaVediOsdItem& item);
  bool Remove(int slot);
  void GetAll(VaVediOsdItem* items, unsigned char* shown);
  // Draws the shown items into dc (render thread): each text in its colour,
  // left-aligned in its rectangle, in a font of its height.
  // True when it drew something.
  bool Draw(HDC dc);

 private:
  std::mutex mu_;
  std::array<VaVediOsdItem, VAVEDI_OSD_SLOTS> items_{};
  std::array<unsigned char, VAVEDI_OSD_SLOTS> shown_{};
};

}  // namespace vavedi_standin
