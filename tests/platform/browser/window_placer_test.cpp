// The program's side of the controls' windows: what the page's process sends
// with a frame waits for that frame's picture, then goes on the display
// (places, shapes, stacking), and only for windows inside the view's window.
#include "platform/browser/window_placer.h"

#include <X11/Xlib.h>
#include <X11/extensions/shape.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "platform/win/win32.h"
#include "tests/support/xvfb_display.h"

namespace window_placer {
namespace {

const bool g_display = UseXvfbDisplay();

using kybrowser::WindowPlacer;

struct Item {
  Item(unsigned long w, RECT r, bool s = true, bool up = false, std::vector<RECT> parts = {})
      : window(w), rect(r), shown(s), raised(up), shape(std::move(parts)) {}
  unsigned long window;
  RECT rect;
  bool shown;
  bool raised;
  std::vector<RECT> shape;
};

// A message as the page's process sends it, from a frame of the page or
// not.
GVariant* Message(const std::vector<Item>& items, const std::vector<guint32>& stacking = {},
                  bool withFrame = true) {
  GVariantBuilder placed;
  g_variant_builder_init(&placed, G_VARIANT_TYPE("a(uiiiibba(iiii))"));
  for (const Item& item : items) {
    GVariantBuilder shape;
    g_variant_builder_init(&shape, G_VARIANT_TYPE("a(iiii)"));
    for (const RECT& r : item.shape) {
      g_variant_builder_add(&shape, "(iiii)", static_cast<gint32>(r.left),
                            static_cast<gint32>(r.top), static_cast<gint32>(r.right - r.left),
                            static_cast<gint32>(r.bottom - r.top));
    }
    g_variant_builder_add(&placed, "(uiiiibb@a(iiii))", static_cast<guint32>(item.window),
                          static_cast<gint32>(item.rect.left), static_cast<gint32>(item.rect.top),
                          static_cast<gint32>(item.rect.right - item.rect.left),
                          static_cast<gint32>(item.rect.bottom - item.rect.top), item.shown,
                          item.raised, g_variant_builder_end(&shape));
  }
  GVariant* stacked = g_variant_new_fixed_array(G_VARIANT_TYPE_UINT32, stacking.data(),
                                                stacking.size(), sizeof(guint32));
  return g_variant_ref_sink(
      g_variant_new("(a(uiiiibba(iiii))@aub)", &placed, stacked, withFrame ? TRUE : FALSE));
}

int IgnoreErrors(Display*, XErrorEvent*) { return 0; }

// The view's window with a box's window in it and the control's window in
// that, beside another program's window.
class WindowPlacerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_display = XOpenDisplay(nullptr);
    ASSERT_NE(m_display, nullptr);
    XSetErrorHandler(IgnoreErrors);
    const Window root = DefaultRootWindow(m_display);
    m_other = XCreateSimpleWindow(m_display, root, 500, 500, 50, 50, 0, 0, 0);
    m_top = XCreateSimpleWindow(m_display, root, 0, 0, 800, 600, 0, 0, 0);
    m_box = XCreateSimpleWindow(m_display, m_top, 10, 10, 100, 100, 0, 0, 0);
    m_control = XCreateSimpleWindow(m_display, m_box, 0, 0, 100, 100, 0, 0, 0);
    for (const Window w : {m_other, m_top, m_control}) XMapWindow(m_display, w);
    XSync(m_display, False);
  }
  void TearDown() override {
    for (const Window w : {m_top, m_other}) XDestroyWindow(m_display, w);
    XCloseDisplay(m_display);
  }

  void Take(GVariant* message) {
    EXPECT_TRUE(m_placer.Take(message));
    g_variant_unref(message);
  }
  void Place() {
    m_placer.Place(m_display, m_top);
    XSync(m_display, False);
  }

  RECT Where(Window w) {
    Window root = 0;
    int x = 0;
    int y = 0;
    unsigned width = 0;
    unsigned height = 0;
    unsigned border = 0;
    unsigned depth = 0;
    XGetGeometry(m_display, w, &root, &x, &y, &width, &height, &border, &depth);
    return RECT{x, y, x + static_cast<LONG>(width), y + static_cast<LONG>(height)};
  }
  bool Mapped(Window w) {
    XWindowAttributes attributes;
    return XGetWindowAttributes(m_display, w, &attributes) && attributes.map_state != IsUnmapped;
  }
  std::vector<RECT> Shape(Window w) {
    int count = 0;
    int ordering = 0;
    std::vector<RECT> out;
    XRectangle* parts = XShapeGetRectangles(m_display, w, ShapeBounding, &count, &ordering);
    for (int i = 0; i < count; ++i) {
      out.push_back(
          RECT{parts[i].x, parts[i].y, parts[i].x + parts[i].width, parts[i].y + parts[i].height});
    }
    if (parts) XFree(parts);
    return out;
  }
  // The children of a window, the lowest first.
  std::vector<Window> Stacking(Window parent) {
    Window root = 0;
    Window up = 0;
    Window* children = nullptr;
    unsigned count = 0;
    XQueryTree(m_display, parent, &root, &up, &children, &count);
    std::vector<Window> out(children, children + count);
    if (children) XFree(children);
    return out;
  }

  Display* m_display = nullptr;
  Window m_other = 0;
  Window m_top = 0;
  Window m_box = 0;
  Window m_control = 0;
  WindowPlacer m_placer;
};

bool Same(const RECT& a, const RECT& b) { return EqualRect(&a, &b) != FALSE; }

// Placements go on the display with the picture of the frame they came
// with: not before it arrived, and the latest of each window when two
// frames came before the view showed one; without a picture to wait for
// (the frame changed nothing of it), once the page's process painted the
// frame; at once when no frame sent them.
TEST_F(WindowPlacerTest, PlacementsWaitForThePictureOfTheirFrame) {
  Take(Message({{m_box, RECT{20, 30, 220, 130}}}));
  Place();
  EXPECT_TRUE(Same(Where(m_box), RECT{10, 10, 110, 110})) << "placed before its frame";
  EXPECT_FALSE(Mapped(m_box));
  m_placer.FrameArrived();
  Place();
  EXPECT_TRUE(Same(Where(m_box), RECT{20, 30, 220, 130}));
  EXPECT_TRUE(Mapped(m_box));

  // Frame 1's picture arrived, frame 2's placements came before the view
  // showed it: the view shows frame 1 with frame 1's places.
  Take(Message({{m_box, RECT{40, 40, 140, 140}}}));
  m_placer.FrameArrived();
  Take(Message({{m_box, RECT{60, 60, 160, 160}}}));
  Place();
  EXPECT_TRUE(Same(Where(m_box), RECT{40, 40, 140, 140}));
  m_placer.FrameArrived();
  Place();
  EXPECT_TRUE(Same(Where(m_box), RECT{60, 60, 160, 160}));

  // Two frames' pictures before one showing: the later places.
  Take(Message({{m_box, RECT{1, 1, 101, 101}}}));
  m_placer.FrameArrived();
  Take(Message({{m_box, RECT{2, 2, 102, 102}, false}}));
  m_placer.FrameArrived();
  Place();
  EXPECT_TRUE(Same(Where(m_box), RECT{2, 2, 102, 102}));
  EXPECT_FALSE(Mapped(m_box));

  Take(Message({{m_box, RECT{5, 5, 105, 105}}}));
  EXPECT_TRUE(m_placer.Waiting());
  m_placer.FramesEnded();
  Place();
  EXPECT_TRUE(Same(Where(m_box), RECT{5, 5, 105, 105}));

  // Sent outside a frame (the view moved, say): due at once, unless a
  // frame's placements wait, with which they then go.
  Take(Message({{m_box, RECT{6, 6, 106, 106}}}, {}, false));
  EXPECT_FALSE(m_placer.Waiting());
  EXPECT_TRUE(m_placer.Due());
  Place();
  EXPECT_TRUE(Same(Where(m_box), RECT{6, 6, 106, 106}));
  Take(Message({{m_box, RECT{7, 7, 107, 107}}}));
  Take(Message({{m_control, RECT{1, 1, 51, 51}}}, {}, false));
  EXPECT_FALSE(m_placer.Due());
  Place();
  EXPECT_TRUE(Same(Where(m_control), RECT{0, 0, 100, 100})) << "placed before the frame";
  m_placer.FrameArrived();
  Place();
  EXPECT_TRUE(Same(Where(m_box), RECT{7, 7, 107, 107}));
  EXPECT_TRUE(Same(Where(m_control), RECT{1, 1, 51, 51}));
}

// A window takes the shape it is given (holes where the page's top layer
// lies over its box) and loses it again; windows stack as listed, and a
// raised one goes above all.
TEST_F(WindowPlacerTest, WindowsTakeTheirShapesAndStacking) {
  const Window second = XCreateSimpleWindow(m_display, m_top, 0, 0, 50, 50, 0, 0, 0);
  XMapWindow(m_display, second);
  XSync(m_display, False);
  const std::vector<RECT> holed{RECT{0, 0, 200, 40}, RECT{0, 40, 50, 60}, RECT{150, 40, 200, 60},
                                RECT{0, 60, 200, 100}};
  Take(Message({{m_box, RECT{0, 0, 200, 100}, true, false, holed}},
               {static_cast<guint32>(second), static_cast<guint32>(m_box)}));
  m_placer.FrameArrived();
  Place();
  std::vector<RECT> shape = Shape(m_box);
  ASSERT_EQ(shape.size(), holed.size());
  for (std::size_t i = 0; i < holed.size(); ++i) EXPECT_TRUE(Same(shape[i], holed[i])) << i;
  std::vector<Window> order = Stacking(m_top);
  EXPECT_LT(std::find(order.begin(), order.end(), second) - order.begin(),
            std::find(order.begin(), order.end(), m_box) - order.begin());

  Take(Message({{m_box, RECT{0, 0, 200, 100}}, {second, RECT{0, 0, 50, 50}, true, true, {}}}));
  m_placer.FrameArrived();
  Place();
  shape = Shape(m_box);
  ASSERT_EQ(shape.size(), 1u);
  EXPECT_TRUE(Same(shape[0], RECT{0, 0, 200, 100}));
  order = Stacking(m_top);
  EXPECT_EQ(order.back(), second) << "raised above its siblings";
}

// The page's process names window ids: only its windows inside the view's
// window are placed, none of another program (nor the view's window), and
// a message of another form or a window that is gone changes nothing.
TEST_F(WindowPlacerTest, OnlyWindowsInsideTheViewArePlaced) {
  const Window root = DefaultRootWindow(m_display);
  const RECT other = Where(m_other);
  const RECT top = Where(m_top);
  Take(Message({{m_other, RECT{0, 0, 10, 10}, false, true, {RECT{0, 0, 1, 1}}},
                {m_top, RECT{100, 100, 110, 110}, true, true, {}},
                {m_control, RECT{5, 6, 105, 106}},
                {0x7FFFFFFF, RECT{0, 0, 10, 10}}},
               {static_cast<guint32>(m_top), static_cast<guint32>(m_other)}));
  m_placer.FrameArrived();
  Place();
  EXPECT_TRUE(Same(Where(m_other), other));
  EXPECT_TRUE(Mapped(m_other));
  EXPECT_EQ(Shape(m_other).size(), 1u);
  EXPECT_TRUE(Same(Where(m_top), top));
  const std::vector<Window> order = Stacking(root);
  EXPECT_LT(std::find(order.begin(), order.end(), m_other) - order.begin(),
            std::find(order.begin(), order.end(), m_top) - order.begin())
      << "another program's window raised";
  EXPECT_TRUE(Same(Where(m_control), RECT{5, 6, 105, 106})) << "the control's window in a box";

  GVariant* wrong = g_variant_ref_sink(g_variant_new("(u)", static_cast<guint32>(m_box)));
  EXPECT_FALSE(m_placer.Take(wrong));
  g_variant_unref(wrong);
  EXPECT_FALSE(m_placer.Take(nullptr));
  EXPECT_FALSE(m_placer.Waiting());
}

}  // namespace
}  // namespace window_placer
