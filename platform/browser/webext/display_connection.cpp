/*
 * Connects to an X display through XCB and puts the window layer's 32-bit pictures into windows
 * band by band. Open records the screen, its pixel form and whether it maps shared memory; Put
 * maps the strips once, takes one per band, lets the caller's fill write it and sends what was
 * written through PutRect, as a shared-memory put at the strip's offset or as an image request
 * with a copy. Shared strips are reused in a ring that Sync keeps from overtaking the display.
 */
#include "platform/browser/webext/display_connection.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace kywebext {
namespace {

// A strip holds a band of 34 rows of a picture as wide as the layer's screen.
constexpr std::size_t kStripBytes = 256 * 1024;

}  // namespace

bool DisplayConnection::Open(const std::string& name) {
  Close();
  int screenNumber = 0;
  xcb_connection_t* connection = xcb_connect(name.c_str(), &screenNumber);
  // xcb_connect hands back a connection object even when it fails, so the error is tested and the
  // object disconnected.
  if (xcb_connection_has_error(connection)) {
    xcb_disconnect(connection);
    return false;
  }
  const xcb_setup_t* setup = xcb_get_setup(connection);
  auto screens = xcb_setup_roots_iterator(setup);
  for (int i = 0; i < screenNumber && screens.rem; ++i) xcb_screen_next(&screens);
  if (!screens.rem || !screens.data) {
    xcb_disconnect(connection);
    return false;
  }
  m_connection = connection;
  m_screen = screens.data;
  m_byteSwap = setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST;
  m_ourPixels = false;
  for (auto it = xcb_setup_pixmap_formats_iterator(setup); it.rem; xcb_format_next(&it)) {
    // The last format matching the root depth decides; only 32 bits per pixel lets Put send
    // anything.
    if (it.data->depth == m_screen->root_depth) m_ourPixels = it.data->bits_per_pixel == 32;
  }
  // Memory handed over as a descriptor needs version 1.2.
  m_canShare = false;
  if (const xcb_query_extension_reply_t* shm = xcb_get_extension_data(connection, &xcb_shm_id);
      shm && shm->present) {
    xcb_shm_query_version_reply_t* version =
        xcb_shm_query_version_reply(connection, xcb_shm_query_version(connection), nullptr);
    m_canShare = version && (version->major_version > 1 ||
                             (version->major_version == 1 && version->minor_version >= 2));
    std::free(version);
  }
  m_gc = xcb_generate_id(connection);
  const std::uint32_t noExposures = 0;
  // Graphics exposures off: puts with this context ask the display for no exposure events.
  xcb_create_gc(connection, m_gc, m_screen->root, XCB_GC_GRAPHICS_EXPOSURES, &noExposures);
  return true;
}

void DisplayConnection::Close() {
  if (!m_connection) return;
  if (m_segment) {
    xcb_shm_detach(m_connection, m_segment);
    ::munmap(m_strips, m_stripBytes * m_stripCount);
  }
  xcb_disconnect(m_connection);
  m_connection = nullptr;
  m_screen = nullptr;
  m_strips = nullptr;
  m_segment = 0;
  m_sent = {};
  m_next = m_unsynced = 0;
}

bool DisplayConnection::MapStrips() {
  if (m_strips) return true;
  if (m_canShare) {
    // All strips lie back to back in one file, e.g. 4 strips take 1 MiB.
    const std::size_t bytes = kStripBytes * m_stripCount;
    const int fd = ::memfd_create("kyvideo picture strips", MFD_CLOEXEC);
    void* memory = MAP_FAILED;
    if (fd >= 0 && ::ftruncate(fd, static_cast<off_t>(bytes)) == 0) {
      memory = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    }
    if (memory == MAP_FAILED) {
      if (fd >= 0) ::close(fd);
    } else {
      const xcb_shm_seg_t segment = xcb_generate_id(m_connection);
      // The display takes the descriptor over (the connection closes it).
      xcb_generic_error_t* error =
          xcb_request_check(m_connection, xcb_shm_attach_fd_checked(m_connection, segment, fd, 1));
      // The checked request waits for the display's answer, so a refused attach is known before
      // the strips are used.
      if (!error) {
        m_strips = static_cast<std::uint32_t*>(memory);
        m_stripBytes = kStripBytes;
        m_segment = segment;
        return true;
      }
      std::free(error);
      ::munmap(memory, bytes);
      std::fprintf(stderr, "kyvideo: the display maps no shared memory; pictures are sent\n");
    }
    m_canShare = false;
  }
  // Sent in requests: a band is as large as a request allows.
  const std::size_t room = xcb_get_maximum_request_length(m_connection) * 4 - 64;
  // The limit counts 4-byte units and 64 bytes are kept for the request's header; e.g. 65535 units
  // give 262076 bytes, under 256 KiB and already a multiple of 4.
  m_stripBytes = std::min(kStripBytes, room) / 4 * 4;
  m_sent.resize(m_stripBytes / 4);
  m_strips = m_sent.data();
  return m_stripBytes >= 4;
}

std::uint32_t* DisplayConnection::TakeStrip(std::size_t* offset) {
  if (!m_segment) {
    *offset = 0;
    return m_strips;  // the request carries a copy: free again at once
  }
  // E.g. with 3 strips the fourth call syncs, since all three may still be read, and hands out
  // strip 0 again.
  if (m_unsynced == m_stripCount) Sync();  // the display may still read each one
  const std::size_t index = m_next;
  m_next = (m_next + 1) % m_stripCount;
  ++m_unsynced;
  *offset = index * m_stripBytes;
  return m_strips + *offset / 4;
}

std::size_t DisplayConnection::Put(NativeWindow window, const RECT& part, const Fill& fill) {
  const int width = part.right - part.left;
  const int height = part.bottom - part.top;
  if (!window || !Usable() || !m_ourPixels || width <= 0 || height <= 0 || m_stripCount == 0 ||
      !MapStrips()) {
    return 0;
  }
  const int stripPixels = static_cast<int>(m_stripBytes / 4);
  const int columns = std::min(width, stripPixels);
  // A band is the part's width, capped at a strip's pixel count, and as many rows as fit; e.g. a
  // 256 KiB strip (65536 pixels) over a 1000-wide part gives bands 1000 wide and 65 rows tall.
  const int rows = std::max(1, stripPixels / columns);
  std::size_t bands = 0;
  for (LONG top = part.top; top < part.bottom; top += rows) {
    for (LONG left = part.left; left < part.right; left += columns) {
      const RECT band{left, top, std::min<LONG>(left + columns, part.right),
                      std::min<LONG>(top + rows, part.bottom)};
      const auto w = static_cast<std::uint16_t>(band.right - band.left);
      const auto h = static_cast<std::uint16_t>(band.bottom - band.top);
      std::size_t offset = 0;
      std::uint32_t* pixels = TakeStrip(&offset);
      kyplat::Region unwritten;
      // The stride is the band's own width, so the band's pixels lie packed from the strip's
      // start, as PutRect reads them.
      fill(band, pixels, w * 4, &unwritten);
      if (m_byteSwap) {
        for (std::size_t i = 0, n = static_cast<std::size_t>(w) * h; i < n; ++i) {
          pixels[i] = __builtin_bswap32(pixels[i]);
        }
      }
      kyplat::Region written(band);
      // A band fill left wholly unwritten is skipped and not counted; otherwise only what it wrote
      // goes out, counting once however many rectangles that makes.
      if (!unwritten.IsEmpty() && written.Subtract(unwritten) == NULLREGION) continue;
      written.ForEach([&](const RECT& r) { PutRect(window, band, pixels, offset, r); });
      ++bands;
    }
  }
  return bands;
}

void DisplayConnection::PutRect(NativeWindow window, const RECT& band, const std::uint32_t* pixels,
                                std::size_t offset, const RECT& r) {
  const auto bandWidth = static_cast<std::uint16_t>(band.right - band.left);
  const auto w = static_cast<std::uint16_t>(r.right - r.left);
  const auto h = static_cast<std::uint16_t>(r.bottom - r.top);
  const auto x = static_cast<std::int16_t>(r.left);
  const auto y = static_cast<std::int16_t>(r.top);
  // r's place inside the band; e.g. a band at (100,40) and r at (130,50) give (30,10).
  const auto srcX = static_cast<std::uint16_t>(r.left - band.left);
  const auto srcY = static_cast<std::uint16_t>(r.top - band.top);
  if (m_segment) {
    xcb_shm_put_image(m_connection, window, m_gc, bandWidth,
                      static_cast<std::uint16_t>(band.bottom - band.top), srcX, srcY, w, h, x, y,
                      m_screen->root_depth, XCB_IMAGE_FORMAT_Z_PIXMAP, 0, m_segment,
                      static_cast<std::uint32_t>(offset));
    return;
  }
  // A request carries whole rows: a part narrower than its band is copied out.
  const std::uint32_t* rows = pixels + static_cast<std::size_t>(srcY) * bandWidth + srcX;
  // Band rows lie bandWidth pixels apart; a narrower r is packed row after row into m_rows.
  if (w != bandWidth) {
    m_rows.resize(static_cast<std::size_t>(w) * h);
    for (std::size_t row = 0; row < h; ++row) {
      std::copy_n(rows + row * bandWidth, w, m_rows.begin() + static_cast<std::ptrdiff_t>(row * w));
    }
    rows = m_rows.data();
  }
  xcb_put_image(m_connection, XCB_IMAGE_FORMAT_Z_PIXMAP, window, m_gc, w, h, x, y, 0,
                m_screen->root_depth, static_cast<std::uint32_t>(w) * h * 4,
                reinterpret_cast<const std::uint8_t*>(rows));
}

void DisplayConnection::Sync() {
  if (m_connection) {
    // A round trip: the reply comes only after the display handled every earlier request, so each
    // strip it read is free again; the reply itself is just freed.
    std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
  }
  m_unsynced = 0;
}

}  // namespace kywebext
