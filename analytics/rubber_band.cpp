/*
 * Normalises and size-checks the rubber band, and scales it from page pixels onto a picture.
 */
#include "analytics/rubber_band.h"

#include <algorithm>

#include "analytics/reference_space.h"

RECT NormalisedRect(const RECT& r) {
  return RECT{std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right),
              std::max(r.top, r.bottom)};
}

bool RubberBand::Finish(RECT* kept) {
  m_bPressed = 0;
  // Normalised first: a press at (10,10) released at (4,4) gives {4,4,10,10}, width 6, and is
  // kept; measured raw it would be -6.
  m_rcDrag = NormalisedRect(m_rcDrag);
  if (m_rcDrag.right - m_rcDrag.left < kMinSize || m_rcDrag.bottom - m_rcDrag.top < kMinSize)
    return false;
  *kept = m_rcDrag;
  return true;
}

RECT RubberBand::OnPicture(SIZE picture, SIZE page) const {
  return NormalisedRect(ScaleRect(m_rcDrag, picture, page));
}
