// The small part of GDI+ the control draws with: ARGB pens and brushes,
// rectangle outlines and fills, lines, strings in a font given in points,
// and PNG pictures drawn at their own size or scaled. Drawing goes through a
// device context of the GDI layer, so its locks and targets apply.
//
// Coordinates follow GDI+: pixel centres sit on whole coordinates, so a
// one-pixel outline of (x, y, w, h) covers columns x to x + w; fills cover
// [x, x + w). Shapes are not antialiased (GDI+'s default), text is.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/gdi/wingdi.h"

using ULONG_PTR = std::uintptr_t;

namespace kyplat::gdi {
class Surface;
}

namespace Gdiplus {

using REAL = float;
using INT = int;
using ARGB = DWORD;

enum Status {
  Ok = 0,
  GenericError = 1,
  InvalidParameter = 2,
  OutOfMemory = 3,
  WrongState = 8,
  FileNotFound = 10,
  UnknownImageFormat = 13,
};

enum Unit {
  UnitWorld = 0,
  UnitDisplay = 1,
  UnitPixel = 2,
  UnitPoint = 3,
  UnitInch = 4,
  UnitDocument = 5,
  UnitMillimeter = 6
};

enum FontStyle {
  FontStyleRegular = 0,
  FontStyleBold = 1,
  FontStyleItalic = 2,
  FontStyleBoldItalic = 3,
  FontStyleUnderline = 4,
  FontStyleStrikeout = 8
};

class Color {
 public:
  Color() = default;  // opaque black
  Color(BYTE r, BYTE g, BYTE b) : argb_(MakeARGB(255, r, g, b)) {}
  Color(BYTE a, BYTE r, BYTE g, BYTE b) : argb_(MakeARGB(a, r, g, b)) {}
  explicit Color(ARGB argb) : argb_(argb) {}
  ARGB GetValue() const { return argb_; }
  BYTE GetA() const { return static_cast<BYTE>(argb_ >> 24); }
  BYTE GetR() const { return static_cast<BYTE>(argb_ >> 16); }
  BYTE GetG() const { return static_cast<BYTE>(argb_ >> 8); }
  BYTE GetB() const { return static_cast<BYTE>(argb_); }
  static ARGB MakeARGB(BYTE a, BYTE r, BYTE g, BYTE b) {
    return (static_cast<ARGB>(a) << 24) | (static_cast<ARGB>(r) << 16) |
           (static_cast<ARGB>(g) << 8) | b;
  }

 private:
  ARGB argb_ = 0xFF000000u;
};

struct PointF {
  REAL X = 0;
  REAL Y = 0;
  PointF() = default;
  PointF(REAL x, REAL y) : X(x), Y(y) {}
};

struct Rect {
  INT X = 0;
  INT Y = 0;
  INT Width = 0;
  INT Height = 0;
  Rect() = default;
  Rect(INT x, INT y, INT w, INT h) : X(x), Y(y), Width(w), Height(h) {}
};

class Brush {
 public:
  virtual ~Brush() = default;
  Color GetColor() const { return color_; }

 protected:
  explicit Brush(const Color& color) : color_(color) {}
  Color color_;
};

class SolidBrush : public Brush {
 public:
  explicit SolidBrush(const Color& color) : Brush(color) {}
};

class Pen {
 public:
  explicit Pen(const Color& color, REAL width = 1.0f) : color_(color), width_(width) {}
  Color GetColor() const { return color_; }
  REAL GetWidth() const { return width_; }

 private:
  Color color_;
  REAL width_;
};

class Font {
 public:
  // The family name is kept; drawing uses the layer's stand-in face.
  Font(const WCHAR* familyName, REAL emSize, INT style = FontStyleRegular, Unit unit = UnitPoint);
  REAL GetSizeInPixels() const { return pixels_; }
  INT GetStyle() const { return style_; }
  Status GetLastStatus() const { return status_; }

 private:
  WCHAR family_[LF_FACESIZE] = {};
  REAL pixels_ = 0;
  INT style_ = FontStyleRegular;
  Status status_ = Ok;
  friend class Graphics;
};

// A decoded PNG picture.
class Image {
 public:
  explicit Image(const WCHAR* fileName);
  ~Image();
  Image(const Image&) = delete;
  Image& operator=(const Image&) = delete;
  // Null when the file cannot be read as a PNG.
  static Image* FromFile(const WCHAR* fileName);
  // Not GDI+: the stand-in for decoding PNG bytes through an IStream.
  static Image* FromMemory(const void* data, std::size_t size);
  UINT GetWidth() const;
  UINT GetHeight() const;
  Status GetLastStatus() const { return status_; }

 private:
  Image() = default;
  std::shared_ptr<kyplat::gdi::Surface> surface_;
  Status status_ = Ok;
  friend class Graphics;
};

class Graphics {
 public:
  explicit Graphics(HDC hdc) : hdc_(hdc) {}
  Status DrawRectangle(const Pen* pen, INT x, INT y, INT width, INT height);
  Status FillRectangle(const Brush* brush, INT x, INT y, INT width, INT height);
  Status DrawLine(const Pen* pen, INT x1, INT y1, INT x2, INT y2);
  // Text from the point as its top-left corner; length -1 up to the terminating zero.
  Status DrawString(const WCHAR* text, INT length, const Font* font, const PointF& origin,
                    const Brush* brush);
  Status DrawImage(Image* image, INT x, INT y);
  Status DrawImage(Image* image, INT x, INT y, INT width, INT height);
  Status DrawImage(Image* image, const Rect& rect) {
    return DrawImage(image, rect.X, rect.Y, rect.Width, rect.Height);
  }
  Status GetLastStatus() const { return last_; }

 private:
  HDC hdc_;
  Status last_ = Ok;
};

struct GdiplusStartupInput {
  UINT GdiplusVersion = 1;
  void* DebugEventCallback = nullptr;
  BOOL SuppressBackgroundThread = FALSE;
  BOOL SuppressExternalCodecs = FALSE;
};
struct GdiplusStartupOutput {
  void* NotificationHook = nullptr;
  void* NotificationUnhook = nullptr;
};

// Nothing to start here; tokens are handed out so the calls pair up as on Windows.
Status GdiplusStartup(ULONG_PTR* token, const GdiplusStartupInput* input,
                      GdiplusStartupOutput* output);
void GdiplusShutdown(ULONG_PTR token);

}  // namespace Gdiplus
