// The render child of a video pane: the play library draws the video into
// its window; without video it shows its background colour and, when asked,
// a picture (the loading picture, a logo).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/gdi/gdiplus.h"
#include "platform/win/cwnd.h"

class CShowStaic : public CWnd {
 public:
  CShowStaic();
  ~CShowStaic() override;

  // Loads the PNG resource and shows it from then on while the picture flag
  // is set; answers 1 when a picture was loaded, else 0 (the old one stays).
  int LoadPng(int resourceId);
  // The status picture (a PNG resource id), shown while the flag is set.
  void ShowPicture(int resourceId) {
    LoadPng(resourceId);
    m_pictureId = resourceId;
    m_showPicture = true;
    Invalidate();
  }
  void HidePicture() {
    m_showPicture = false;
    Invalidate();
  }
  void SetPictureShown(bool shown) { m_showPicture = shown; }
  bool IsPictureShown() const { return m_showPicture; }
  int PictureId() const { return m_pictureId; }
  bool HasPicture() const { return m_picture != nullptr; }

  uint32_t m_backgroundColour = 0xFF000000;  // ARGB
  int32_t m_paintEnabled = 1;
  int32_t m_keepPictureAspect = 0;
  // Run at the end of a paint that shows no picture, on the window's thread:
  // the player draws its video over the background again.
  std::function<void()> m_redrawVideo;

 protected:
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

 private:
  void OnPaint();

  bool m_showPicture = false;
  int m_pictureId = 0;
  std::unique_ptr<Gdiplus::Image> m_picture;
};
