/*
 * Implements the GDI+ subset on cairo. PNG images decode into the drawing layer's Surface objects.
 * Fonts turn their em size into pixels at 96 dpi. Each Graphics drawing call resolves its HDC
 * through DrawOn, which locks the context's target and hands a clipped cairo context to a lambda.
 * Each call stores its outcome in last_: InvalidParameter for a missing argument, WrongState when
 * the context is stale or its window is gone, and Ok otherwise.
 */
#include "platform/gdi/gdiplus.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <string>

#include "platform/gdi/font_face.h"
#include "platform/gdi/gdi_table.h"
#include "platform/sys/utf16.h"

using kyplat::gdi::DcState;
using kyplat::gdi::DrawOn;

namespace Gdiplus {
namespace {

// The resolution used for unit conversion: a 12-point font gives 12 * 96 / 72 = 16 pixels.
constexpr double kPlusDpi = 96.0;

// Color holds straight 0..255 components, while cairo takes 0..1 with alpha separate.
void SetSource(cairo_t* cr, const Color& c) {
  cairo_set_source_rgba(cr, c.GetR() / 255.0, c.GetG() / 255.0, c.GetB() / 255.0, c.GetA() / 255.0);
}

// GDI+ puts pixel centres on whole coordinates: odd widths move half a pixel.
double PenOffset(REAL width) {
  // A width of 1 rounds to odd and gives 0.5, so the stroke covers one whole pixel column instead
  // of half of two. A width of 2 gives 0. Widths of 0 or 0.4 round to 0 and also give 0.5, which
  // matches the 1.0 width UsePlusPen falls back to.
  const long w = std::lround(width);
  return w % 2 == 0 && w > 0 ? 0.0 : 0.5;
}

void UsePlusPen(cairo_t* cr, const Pen& pen) {
  SetSource(cr, pen.GetColor());
  // Zero and negative widths draw one pixel wide.
  cairo_set_line_width(cr, pen.GetWidth() > 0 ? pen.GetWidth() : 1.0);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
}

// Takes over the surface cairo returned: a failed decode yields an error surface rather than null,
// and it is destroyed here.
std::shared_ptr<kyplat::gdi::Surface> Decode(cairo_surface_t* image) {
  if (cairo_surface_status(image) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(image);
    return nullptr;
  }
  return std::make_shared<kyplat::gdi::Surface>(image);
}

struct MemoryReader {
  const unsigned char* data;
  std::size_t left;
};

// If cairo asks for more bytes than remain (16 with 10 left), the read fails, so the decode fails
// and FromMemory returns null instead of reading past the buffer.
cairo_status_t ReadChunk(void* closure, unsigned char* out, unsigned int length) {
  auto* r = static_cast<MemoryReader*>(closure);
  if (length > r->left) return CAIRO_STATUS_READ_ERROR;
  std::copy(r->data, r->data + length, out);
  r->data += length;
  r->left -= length;
  return CAIRO_STATUS_SUCCESS;
}

}  // namespace

Font::Font(const WCHAR* familyName, REAL emSize, INT style, Unit unit) : style_(style) {
  // Copies at most LF_FACESIZE - 1 characters into the zeroed array, so the name stays terminated.
  // A null name stays empty.
  for (int i = 0; familyName && i < LF_FACESIZE - 1 && familyName[i]; ++i)
    family_[i] = familyName[i];
  double px = emSize;
  switch (unit) {
    case UnitPoint:
      px = emSize * kPlusDpi / 72.0;
      break;
    case UnitInch:
      px = emSize * kPlusDpi;
      break;
    case UnitDocument:
      px = emSize * kPlusDpi / 300.0;
      break;
    case UnitMillimeter:
      px = emSize * kPlusDpi / 25.4;
      break;
    default:
      break;  // world, display and pixel units are pixels here
  }
  pixels_ = static_cast<REAL>(px);
  // pixels_ is still stored. A NaN size also fails this test.
  if (!(emSize > 0)) status_ = InvalidParameter;
}

Image::Image(const WCHAR* fileName) {
  if (!fileName) {
    status_ = InvalidParameter;
    return;
  }
  const std::string path = kyplat::Utf16ToUtf8(fileName);
  surface_ = Decode(cairo_image_surface_create_from_png(path.c_str()));
  // Every decode failure, including a file that is not a PNG, reports FileNotFound.
  if (!surface_) status_ = FileNotFound;
}

Image::~Image() = default;

Image* Image::FromFile(const WCHAR* fileName) {
  auto* image = new Image(fileName);
  if (image->status_ == Ok) return image;
  delete image;
  return nullptr;
}

Image* Image::FromMemory(const void* data, std::size_t size) {
  if (!data) return nullptr;
  // The reader lives on the stack and is used only during the synchronous decode below.
  MemoryReader reader{static_cast<const unsigned char*>(data), size};
  auto* image = new Image();
  image->surface_ = Decode(cairo_image_surface_create_from_png_stream(ReadChunk, &reader));
  if (image->surface_) return image;
  delete image;
  return nullptr;
}

UINT Image::GetWidth() const { return surface_ ? static_cast<UINT>(surface_->Width()) : 0; }
UINT Image::GetHeight() const { return surface_ ? static_cast<UINT>(surface_->Height()) : 0; }

Status Graphics::DrawRectangle(const Pen* pen, INT x, INT y, INT width, INT height) {
  if (!pen) return last_ = InvalidParameter;
  const bool ok = DrawOn(hdc_, [&](cairo_t* cr, const DcState&) {
    UsePlusPen(cr, *pen);
    const double o = PenOffset(pen->GetWidth());
    // With a one-pixel pen, offsetting by 0.5 makes the outline cover columns x to x + width.
    cairo_rectangle(cr, x + o, y + o, width, height);
    cairo_stroke(cr);
  });
  return last_ = ok ? Ok : WrongState;
}

Status Graphics::FillRectangle(const Brush* brush, INT x, INT y, INT width, INT height) {
  if (!brush) return last_ = InvalidParameter;
  const bool ok = DrawOn(hdc_, [&](cairo_t* cr, const DcState&) {
    SetSource(cr, brush->GetColor());
    // Fills are not offset: they cover [x, x + width).
    cairo_rectangle(cr, x, y, width, height);
    cairo_fill(cr);
  });
  return last_ = ok ? Ok : WrongState;
}

Status Graphics::DrawLine(const Pen* pen, INT x1, INT y1, INT x2, INT y2) {
  if (!pen) return last_ = InvalidParameter;
  const bool ok = DrawOn(hdc_, [&](cairo_t* cr, const DcState&) {
    UsePlusPen(cr, *pen);
    const double o = PenOffset(pen->GetWidth());
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_SQUARE);  // both end points are drawn in GDI+
    cairo_move_to(cr, x1 + o, y1 + o);
    cairo_line_to(cr, x2 + o, y2 + o);
    cairo_stroke(cr);
  });
  return last_ = ok ? Ok : WrongState;
}

Status Graphics::DrawString(const WCHAR* text, INT length, const Font* font, const PointF& origin,
                            const Brush* brush) {
  if (!text || !font || !brush) return last_ = InvalidParameter;
  const std::u16string content =
      length < 0 ? std::u16string(text) : std::u16string(text, static_cast<std::size_t>(length));
  const std::string utf8 = kyplat::Utf16ToUtf8(content);
  const bool ok = DrawOn(hdc_, [&](cairo_t* cr, const DcState&) {
    const kyplat::gdi::FontMetrics m =
        kyplat::gdi::SelectFace(cr, font->pixels_, (font->style_ & FontStyleBold) != 0,
                                (font->style_ & FontStyleItalic) != 0);
    SetSource(cr, brush->GetColor());
    // cairo places text by its baseline, so adding the ascent makes origin the top-left corner.
    cairo_move_to(cr, origin.X, origin.Y + m.ascent);
    cairo_show_text(cr, utf8.c_str());
  });
  return last_ = ok ? Ok : WrongState;
}

Status Graphics::DrawImage(Image* image, INT x, INT y) {
  if (!image || !image->surface_) return last_ = InvalidParameter;
  // Draws at the picture's own size through the scaling overload.
  return DrawImage(image, x, y, static_cast<INT>(image->GetWidth()),
                   static_cast<INT>(image->GetHeight()));
}

Status Graphics::DrawImage(Image* image, INT x, INT y, INT width, INT height) {
  if (!image || !image->surface_) return last_ = InvalidParameter;
  // An empty destination draws nothing and still counts as success.
  if (width <= 0 || height <= 0) return last_ = Ok;
  const int w = image->surface_->Width();
  const int h = image->surface_->Height();
  // A copy, so the picture's lock is not held while the target's is.
  cairo_surface_t* picture = image->surface_->Snapshot(0, 0, w, h);
  const bool ok = DrawOn(hdc_, [&](cairo_t* cr, const DcState&) {
    cairo_rectangle(cr, x, y, width, height);
    cairo_clip(cr);
    cairo_translate(cr, x, y);
    // Maps the whole picture onto the rectangle: a 100 x 50 picture drawn at 200 x 100 scales by 2
    // on each axis.
    cairo_scale(cr, static_cast<double>(width) / w, static_cast<double>(height) / h);
    cairo_set_source_surface(cr, picture, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BILINEAR);
    // PAD repeats the edge pixels, so bilinear filtering at the rectangle's border does not blend
    // in transparency. The clip above keeps the paint inside the rectangle.
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
    cairo_paint(cr);
  });
  // The copy is freed whether or not DrawOn drew anything.
  cairo_surface_destroy(picture);
  return last_ = ok ? Ok : WrongState;
}

namespace {
// Tokens start at 1 and are taken atomically, so concurrent startups get distinct values.
std::atomic<ULONG_PTR> g_nextToken{1};
}  // namespace

Status GdiplusStartup(ULONG_PTR* token, const GdiplusStartupInput* input, GdiplusStartupOutput*) {
  // Only version 1 is accepted.
  if (!token || !input || input->GdiplusVersion != 1) return InvalidParameter;
  *token = g_nextToken++;
  return Ok;
}

// There is nothing to release, and the token is not checked.
void GdiplusShutdown(ULONG_PTR) {}

}  // namespace Gdiplus
