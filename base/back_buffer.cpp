/*
 * Keeps one memory DC with a selected bitmap between calls, and rebuilds both only when the
 * requested size changes.
 */
#include "base/back_buffer.h"

CBackBuffer::~CBackBuffer() { Release(); }

HDC CBackBuffer::Prepare(HDC compatible, int width, int height) {
  RECT box;
  // A context with no visible clip area frees the picture and returns null.
  if (GetClipBox(compatible, &box) == NULLREGION) {
    Release();
    return nullptr;
  }
  if (m_dc && width == m_width && height == m_height) {
    m_new = false;
    return m_dc;
  }
  Release();
  if (width <= 0 || height <= 0) return nullptr;
  m_dc = CreateCompatibleDC(compatible);
  m_bitmap = CreateCompatibleBitmap(compatible, width, height);
  if (!m_dc || !m_bitmap) {
    Release();
    return nullptr;
  }
  m_old = SelectObject(m_dc, m_bitmap);
  m_width = width;
  m_height = height;
  m_new = true;
  return m_dc;
}

void CBackBuffer::Release() {
  if (m_dc) {
    // The original object goes back first, so m_bitmap is no longer selected when DeleteDC and
    // DeleteObject run.
    SelectObject(m_dc, m_old);
    DeleteDC(m_dc);
  }
  if (m_bitmap) DeleteObject(m_bitmap);
  m_dc = nullptr;
  m_bitmap = nullptr;
  m_old = nullptr;
  m_width = m_height = 0;
}
