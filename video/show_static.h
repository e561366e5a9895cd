// The render child of a video pane: the play library draws the video into
// its window; without video it shows the pane's status picture.
#pragma once

#include "platform/win/cwnd.h"

class CShowStaic : public CWnd {
 public:
  // The status picture (a PNG resource id), shown while the flag is set.
  void ShowPicture(int resourceId) {
    m_pictureId = resourceId;
    m_showPicture = true;
    Invalidate();
  }
  void HidePicture() {
    m_showPicture = false;
    Invalidate();
  }
  bool IsPictureShown() const { return m_showPicture; }
  int PictureId() const { return m_pictureId; }

 private:
  bool m_showPicture = false;
  int m_pictureId = 0;
};
