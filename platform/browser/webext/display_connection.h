// One connection to the display that Tessera shows its pages on (X11), with
// what each of its users needs: the screen, the form of its pixels, a
// graphics context that asks for no exposures, and the putting of the
// window layer's pictures (32-bit words) into windows. A picture is put in
// bands through a few strips of memory that the display maps (handed over
// as a descriptor: nothing for others to find), so that what is held for
// putting stays small whatever the pictures' sizes; a display that maps
// none gets the pixels sent in requests. The page's thread and the
// presenter's thread each have one of their own.
#pragma once

#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/gdi/wingdi.h"
#include "platform/win/region.h"

namespace kywebext {

// A window of the display (an X window id); 0 for none.
using NativeWindow = std::uint32_t;

class DisplayConnection {
 public:
  // strips: how many bands may be on their way to the display at once.
  explicit DisplayConnection(std::size_t strips) : m_stripCount(strips) {}
  ~DisplayConnection() { Close(); }
  DisplayConnection(const DisplayConnection&) = delete;
  DisplayConnection& operator=(const DisplayConnection&) = delete;

  // Opens the display of that name; false when it cannot be opened.
  bool Open(const std::string& name);
  void Close();
  xcb_connection_t* Get() const { return m_connection; }
  const xcb_screen_t& Screen() const { return *m_screen; }
  xcb_gcontext_t Gc() const { return m_gc; }
  // Open and not lost (the display went, or closed this connection).
  bool Usable() const { return m_connection && !xcb_connection_has_error(m_connection); }
  // Whether the screen takes 32-bit pixels, as the layer's pictures are.
  bool TakesOurPixels() const { return m_ourPixels; }

  // Writes the pixels of `part` (in the window's pixels) into a buffer whose
  // first pixel is the part's top left, rows `stride` bytes apart; what it
  // leaves unwritten it adds to *left, and that is not put.
  using Fill = std::function<void(const RECT& part, std::uint32_t* pixels, int stride,
                                  kyplat::Region* left)>;
  // Puts `part` of a picture at the same place of the window, fill writing
  // each band of it just before it goes; answers the number of bands put.
  // The display may still be reading the last bands: Sync before relying
  // on them being on the screen.
  std::size_t Put(NativeWindow window, const RECT& part, const Fill& fill);
  // Waits until the display has done everything asked of it so far.
  void Sync();

 private:
  bool MapStrips();
  std::uint32_t* TakeStrip(std::size_t* offset);
  // Puts `r` (within `band`, in the window's pixels) of a band filled into
  // the strip at `offset`.
  void PutRect(NativeWindow window, const RECT& band, const std::uint32_t* pixels,
               std::size_t offset, const RECT& r);

  std::size_t m_stripCount;
  xcb_connection_t* m_connection = nullptr;
  xcb_screen_t* m_screen = nullptr;
  xcb_gcontext_t m_gc = 0;
  bool m_ourPixels = false;
  bool m_byteSwap = false;
  bool m_canShare = false;  // the display maps memory handed over as a descriptor
  // The strips: one segment the display maps, or memory of ours for requests.
  std::uint32_t* m_strips = nullptr;
  std::size_t m_stripBytes = 0;
  xcb_shm_seg_t m_segment = 0;
  std::vector<std::uint32_t> m_sent;  // without a segment: one band at a time
  std::vector<std::uint32_t> m_rows;  // without a segment: part of a band
  std::size_t m_next = 0;             // the strip to fill next
  std::size_t m_unsynced = 0;         // strips put since the last Sync
};

}  // namespace kywebext
