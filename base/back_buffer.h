// The off-screen picture a window paints into before one copy to the
// screen. It is kept from paint to paint and made anew only when the
// window's size changes: a full-size bitmap per paint cost more than the
// painting itself. A window that shows nowhere keeps none.
#pragma once

#include "platform/gdi/wingdi.h"

class CBackBuffer {
 public:
  CBackBuffer() = default;
  ~CBackBuffer();
  CBackBuffer(const CBackBuffer&) = delete;
  CBackBuffer& operator=(const CBackBuffer&) = delete;

  // The memory context holding a width x height picture; its pixels are what
  // the last paint left (opaque black when new). Null when it cannot be made,
  // and (the picture freed) when `compatible` draws nowhere: a window whose
  // tree shows nowhere, which paints anew once it shows.
  HDC Prepare(HDC compatible, int width, int height);
  // The picture was made by the last Prepare: still opaque black.
  bool IsNew() const { return m_new; }
  // Frees the picture (a hidden window need not keep one).
  void Release();

 private:
  HDC m_dc = nullptr;
  HBITMAP m_bitmap = nullptr;
  HGDIOBJ m_old = nullptr;
  int m_width = 0;
  int m_height = 0;
  bool m_new = false;
};
