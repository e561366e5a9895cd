// The rubber band of the area editors: a press starts it at the press point,
// the mouse drags its other corner, and the release keeps it when it is large
// enough. Page client pixels throughout; the band is drawn on the picture of
// each draw call, scaled from the page.
#pragma once

#include "platform/win/win32.h"

// left <= right and top <= bottom.
RECT NormalisedRect(const RECT& r);

struct RubberBand {
  // The least width and height a band must reach to be kept.
  static constexpr LONG kMinSize = 3;

  RECT m_rcDrag{};  // press point (left, top), current point (right, bottom)
  int m_bPressed = 0;

  void Start(POINT point) {
    m_rcDrag = RECT{point.x, point.y, point.x, point.y};
    m_bPressed = 1;
  }
  void Follow(POINT point) {
    m_rcDrag.right = point.x;
    m_rcDrag.bottom = point.y;
  }
  // Ends the press and normalises the band. True, with the band in *kept,
  // when it reaches kMinSize both ways; a smaller band stays where it is
  // (still drawn) until the next press or Clear.
  bool Finish(RECT* kept);
  void Clear() { m_rcDrag = RECT{}; }

  // Whether a draw shows it: neither side of zero length.
  bool Shown() const { return m_rcDrag.right != m_rcDrag.left && m_rcDrag.bottom != m_rcDrag.top; }
  // Normalised, on a picture of `picture` pixels over a page of `page`.
  RECT OnPicture(SIZE picture, SIZE page) const;
};
