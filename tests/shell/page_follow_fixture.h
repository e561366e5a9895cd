// Pages of a test's own in the engine, with helpers for reading where the
// page paints boxes and where the display has the controls' windows in the
// frame that paints them.
//
// "In the frame" is judged without a clock: the page reads the box in an
// animation frame callback and alerts it once that frame was painted;
// while the page waits on the alert (its thread can place nothing then),
// the program draws the view once (it moves the windows as it shows the
// page) and the test reads where the display has them.
#pragma once

#include <webkit2/webkit2.h>

#include <optional>
#include <sstream>

#include "tests/shell/page_control_fixture.h"

inline GtkWidget* FindWebView(GtkWidget* widget) {
  if (WEBKIT_IS_WEB_VIEW(widget)) return widget;
  if (!GTK_IS_CONTAINER(widget)) return nullptr;
  GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
  GtkWidget* found = nullptr;
  for (GList* c = children; c && !found; c = c->next) found = FindWebView(GTK_WIDGET(c->data));
  g_list_free(children);
  return found;
}

// What the page's script uses to read and report boxes: box(e) is e's
// border box in the view, rounded as the window is placed; after(n, f)
// runs f in the n-th frame from now; report(...) alerts boxes once the
// frame it was called in was looked at and painted.
inline constexpr char kPageHelpers[] = R"(<script>
  window.box = (e) => { const r = e.getBoundingClientRect();
    return [r.left, r.top, r.right, r.bottom].map(Math.round); };
  window.inner = (e) => { const r = e.getBoundingClientRect();
    return [r.left + e.clientLeft, r.top + e.clientTop, r.left + e.clientLeft + e.clientWidth,
      r.top + e.clientTop + e.clientHeight].map(Math.round); };
  window.after = ((frame) => function after(n, then) {
    frame(() => n > 1 ? after(n - 1, then) : then()); })(requestAnimationFrame.bind(window));
  window.report = (...boxes) => { const text = JSON.stringify(boxes);
    setTimeout(() => alert(text)); };
  window.show = (o) => { o.SendMsgToPlugin(JSON.stringify({MainType: 62, SubType: 69,
      Data: {Preview: {showMode: 0, wndBgColor: {r: 20, g: 180, b: 60}}}}));
    o.SendMsgToPlugin(JSON.stringify({MainType: 32, SubType: 1})); return o; };
</script>)";

class PageFollowTest : public PageControlTest {
 protected:
  void TearDown() override {
    if (m_view && m_dialogHandler) g_signal_handler_disconnect(m_view, m_dialogHandler);
    PageControlTest::TearDown();
  }

  // A page of the test's own in www/, with the helpers above.
  void Open(const std::string& head, const std::string& body) {
    const auto page = m_dir.Write("www/follow.html",
                                  "<!DOCTYPE html><html><head>" + std::string(kPageHelpers) + head +
                                      "</head><body style=\"margin:0\">" + body + "</body></html>");
    ASSERT_TRUE(Browser().Navigate(u"file://" + page.u16string()));
    ASSERT_TRUE(Browser().WaitForLoad());
    m_view = FindWebView(static_cast<GtkWidget*>(m_dlg->FrameWindow()));
    ASSERT_NE(m_view, nullptr);
    if (!m_dialogHandler) {
      m_dialogHandler =
          g_signal_connect(m_view, "script-dialog", G_CALLBACK(&PageFollowTest::OnDialog), this);
    }
  }

  static Box BoxOf(const Json::Value& v) {
    return Box{v[0].asInt(), v[1].asInt(), v[2].asInt(), v[3].asInt()};
  }

  // What the page reported and where the windows were meanwhile.
  struct Reported {
    std::vector<Box> boxes;
    std::vector<Shown> controls;  // the controls' own windows, lowest first
    std::vector<Shown> outers;    // the windows that show their visible parts
    kyplat::Pixels screen;        // what the display showed of the view
  };

  // Runs the script, which reports in some frame; answers what it reported
  // with the windows as the display had them while the page waited.
  Reported WhenReported(const std::string& script) {
    m_reported.reset();
    EXPECT_EQ(Eval(script + "; true"), "true") << script;
    EXPECT_TRUE(WaitFor([&] { return m_reported.has_value(); })) << script;
    return m_reported.value_or(Reported{});
  }

  static gboolean OnDialog(WebKitWebView*, WebKitScriptDialog* dialog, PageFollowTest* self) {
    if (webkit_script_dialog_get_dialog_type(dialog) != WEBKIT_SCRIPT_DIALOG_ALERT) return FALSE;
    Reported seen;
    Json::Value boxes;
    Json::Reader().parse(webkit_script_dialog_get_message(dialog), boxes);
    for (const Json::Value& b : boxes) seen.boxes.push_back(BoxOf(b));
    if (self->m_drawOnReport) self->ViewDraws();
    seen.controls = self->ControlWindows();
    seen.outers = self->ControlWindows("KyVideo box");
    seen.screen = self->ViewOnScreen();
    self->m_reported = seen;
    return TRUE;
  }

  // What the display shows of the view now (read back from the screen).
  kyplat::Pixels ViewOnScreen() {
    RECT view{};
    const unsigned long top = Browser().DisplayWindow(&view);
    int width = 0;
    int height = 0;
    const std::vector<std::uint32_t> window = m_hand.Picture(top, &width, &height);
    kyplat::Pixels pixels;
    pixels.width = std::min<int>(width, view.right) - view.left;
    pixels.height = std::min<int>(height, view.bottom) - view.top;
    if (pixels.width <= 0 || pixels.height <= 0) return kyplat::Pixels{};
    for (int y = 0; y < pixels.height; ++y) {
      for (int x = 0; x < pixels.width; ++x) {
        pixels.argb.push_back(
            0xFF000000u | window[static_cast<std::size_t>(y + view.top) * width + x + view.left]);
      }
    }
    return pixels;
  }

  // The view draws once: the program moves the controls' windows to where
  // the page's process put them for its frame as it shows the page.
  void ViewDraws() {
    int drawn = 0;
    const gulong handler = g_signal_connect_after(
        m_view, "draw", G_CALLBACK(+[](GtkWidget*, cairo_t*, int* count) -> gboolean {
          ++*count;
          return FALSE;
        }),
        &drawn);
    gtk_widget_queue_draw(m_view);
    // The bound only keeps a broken build from hanging.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (drawn == 0 && std::chrono::steady_clock::now() < end) {
      g_main_context_iteration(nullptr, TRUE);
    }
    g_signal_handler_disconnect(m_view, handler);
  }

  // The windows of the control whose own window lies at `box`.
  static bool HasControlAt(const Reported& seen, const Box& box) {
    for (const Shown& w : seen.controls) {
      if (w.box == box) return true;
    }
    return false;
  }

  // Waits until the page's one control shows its window at `box`.
  ::testing::AssertionResult WindowComesTo(const Box& box) {
    std::vector<Shown> windows;
    if (WaitFor([&] {
          windows = ControlWindows();
          return windows.size() == 1 && windows[0].shown && windows[0].box == box;
        })) {
      return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << Describe(windows) << " instead of " << box;
  }

  static Box Scaled(const Box& b, double factor) {
    return Box{static_cast<int>(b.left * factor), static_cast<int>(b.top * factor),
               static_cast<int>(b.right * factor), static_cast<int>(b.bottom * factor)};
  }

  // What the page painted inside a ring of that colour (a box's border) in
  // a picture of the display: the ring's inner edges along its middle row
  // and column; an empty box when there is no whole ring.
  static Box InsideRing(const kyplat::Pixels& shot, COLORREF ring) {
    Box outer{shot.width, shot.height, 0, 0};
    for (int y = 0; y < shot.height; ++y) {
      for (int x = 0; x < shot.width; ++x) {
        if (shot.ColorAt(x, y) != ring) continue;
        outer = Box{std::min(outer.left, x), std::min(outer.top, y), std::max(outer.right, x + 1),
                    std::max(outer.bottom, y + 1)};
      }
    }
    if (outer.left >= outer.right || outer.top >= outer.bottom) return Box{};
    const int row = (outer.top + outer.bottom) / 2;
    const int column = (outer.left + outer.right) / 2;
    Box inner = outer;
    while (inner.left < outer.right && shot.ColorAt(inner.left, row) == ring) ++inner.left;
    while (inner.right > inner.left && shot.ColorAt(inner.right - 1, row) == ring) --inner.right;
    while (inner.top < outer.bottom && shot.ColorAt(column, inner.top) == ring) ++inner.top;
    while (inner.bottom > inner.top && shot.ColorAt(column, inner.bottom - 1) == ring) {
      --inner.bottom;
    }
    return inner;
  }

  static std::string Describe(const std::vector<Shown>& windows) {
    std::ostringstream out;
    for (const Shown& w : windows) out << w.box << (w.shown ? " shown " : " hidden ");
    return out.str();
  }

  GtkWidget* m_view = nullptr;
  gulong m_dialogHandler = 0;
  // Whether the view draws once when the page reports, before the windows
  // are read (the program moves them as it shows a frame): off, what the
  // display has then was placed without a draw.
  bool m_drawOnReport = true;
  std::optional<Reported> m_reported;
};

inline constexpr char kObject[] =
    R"(<object id="ocx" classid="clsid:6B1E52A0-8C3D-4E71-A45F-219C7D30E801" width="320" height="180"></object>)";
