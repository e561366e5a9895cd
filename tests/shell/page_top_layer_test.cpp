// What the page paints above its controls covers them: while an element is
// full screen only the controls inside it show, and a modal dialog or a
// popover cuts the windows of the boxes it is painted over, following it as
// it opens, moves and closes.
#include <cairo.h>

#include <algorithm>
#include <map>
#include <vector>

#include "tests/shell/page_follow_fixture.h"

namespace page_top_layer {
namespace {

constexpr char kPlaced[] = R"(<object classid="clsid:6B1E52A0-8C3D-4E71-A45F-219C7D30E801" )";

class PageTopLayerTest : public PageFollowTest {
 protected:
  // The box of the control whose window shows at a point of the view (the
  // topmost), or "page" where none does.
  std::string At(int x, int y) {
    const std::vector<Shown> outers = ControlWindows("KyVideo box");
    const std::vector<Shown> controls = ControlWindows();
    for (auto outer = outers.rbegin(); outer != outers.rend(); ++outer) {
      if (!outer->ShowsAt(x, y)) continue;
      for (const Shown& control : controls) {
        if (control.parent == outer->id) {
          std::ostringstream out;
          out << control.box;
          return out.str();
        }
      }
    }
    return "page";
  }

  // The boxes whose windows show, in the order of the display's stacking.
  std::vector<Box> ShownBoxes() {
    std::vector<Box> boxes;
    const std::vector<Shown> outers = ControlWindows("KyVideo box");
    for (const Shown& control : ControlWindows()) {
      for (const Shown& outer : outers) {
        if (control.parent == outer.id && outer.shown) boxes.push_back(control.box);
      }
    }
    return boxes;
  }

  static std::string Describe(const std::vector<Box>& boxes) {
    std::ostringstream out;
    for (const Box& b : boxes) out << b << " ";
    return out.str();
  }
};

// Full screen of an object, then of a box holding one while others lie
// outside it, then of boxes in a shadow tree (one holding an object, one
// not: the document names their shadow host as full screen, which matches
// :fullscreen with them): only the controls inside the full-screen element
// show, where it paints them; when it leaves full screen, all show as
// before.
TEST_F(PageTopLayerTest, WhileAnElementIsFullScreenOnlyTheControlsInsideItShow) {
  ASSERT_NO_FATAL_FAILURE(Open("", std::string(kPlaced) +
                                       R"(id="a" width="320" height="180"
        style="position:absolute;left:0;top:0"></object>
      <div id="stage" style="position:absolute;left:400px;top:0;width:600px;height:300px;
        overflow:hidden">)" + kPlaced +
                                       R"(id="b" width="200" height="100"
        style="position:absolute;left:20px;top:10px"></object></div>)" +
                                       kPlaced + R"(id="c" width="200" height="100"
        style="position:absolute;left:0;top:300px"></object>
      <div id="host" style="position:absolute;left:0;top:500px"></div><script>
        host.attachShadow({mode: "open"}).innerHTML = '<div id="in" style="width:300px;' +
          'height:200px"><object classid="clsid:6B1E52A0-8C3D-4E71-A45F-219C7D30E801" ' +
          'width="100" height="50" style="display:block"></object></div>' +
          '<div id="out" style="width:300px;height:200px"></div>';
        host.shadowRoot.querySelector("object").SendMsgToPlugin("{}");
      </script>)"));
  const std::vector<Box> before{Box{0, 0, 320, 180}, Box{420, 10, 620, 110}, Box{0, 300, 200, 400},
                                Box{0, 500, 100, 550}};
  const auto all = [&] {
    std::vector<Box> shown = ShownBoxes();
    return shown.size() == before.size() &&
           std::all_of(before.begin(), before.end(), [&](const Box& box) {
             return std::count(shown.begin(), shown.end(), box) == 1;
           });
  };
  ASSERT_TRUE(WaitFor(all)) << Describe(ShownBoxes());
  const Box view{};  // the object full screen: as large as the view
  const struct {
    const char* element;     // a script's expression for it
    std::vector<Box> shown;  // where it paints the controls inside it
  } cases[] = {
      {"a", {view}},
      {"stage", {Box{20, 10, 220, 110}}},
      {"host.shadowRoot.getElementById('in')", {Box{0, 0, 100, 50}}},
      {"host.shadowRoot.getElementById('out')", {}},
  };
  for (const auto& c : cases) {
    const std::string element = c.element;
    ASSERT_EQ(Eval("window.full = false; " + element +
                   ".requestFullscreen().then(() => window.full = true); true"),
              "true");
    ASSERT_TRUE(WaitUntil("window.full === true")) << element;
    std::vector<Box> where = c.shown;
    for (Box& box : where) {
      if (box == view) box = ObjectBox("#a");
    }
    std::vector<Box> shown;
    EXPECT_TRUE(WaitFor([&] { return (shown = ShownBoxes()) == where; }))
        << element << " full screen: " << Describe(shown) << " instead of " << Describe(where);
    ASSERT_EQ(Eval("window.full = true; document.exitFullscreen().then(() => window.full = "
                   "false); true"),
              "true");
    ASSERT_TRUE(WaitUntil("window.full === false")) << element;
    EXPECT_TRUE(WaitFor(all)) << "after " << element
                              << " left full screen: " << Describe(ShownBoxes());
  }
}

// A modal dialog and a popover painted over an object cut its window where
// they lie, as they open, move and close; an object inside a dialog shows
// whole, over what the dialog covers, and escapes the clipping of the
// dialog's ancestors, until a dialog goes above it. A dialog over the whole
// box, or one whose backdrop is opaque, leaves it no window.
TEST_F(PageTopLayerTest, ModalDialogsAndPopoversCutTheWindowsTheyArePaintedOver) {
  constexpr char kFlat[] = "margin:0;padding:0;border:0;position:fixed;";
  ASSERT_NO_FATAL_FAILURE(
      Open("<style>.opaque::backdrop { background: rgb(10, 20, 30) }</style>",
           std::string(kPlaced) + R"(id="o" width="400" height="300"
        style="position:absolute;left:0;top:0"></object>
      <dialog id="d" style=")" +
               kFlat +
               R"(left:100px;top:50px;width:100px;height:80px"></dialog>
      <div id="p" popover style=")" +
               kFlat + R"(left:300px;top:200px;width:150px;height:150px"></div>
      <div style="overflow:hidden;width:10px;height:10px"><dialog id="d2" style=")" +
               kFlat + R"(left:200px;top:150px;width:300px;height:200px">)" + kPlaced +
               R"(id="inner" width="160" height="90" style="display:block"></object>
      </dialog></div>)"));
  std::map<std::string, std::string> names;
  const auto name = [&names](const Box& box, const char* who) {
    std::ostringstream out;
    out << box;
    names[out.str()] = who;
  };
  name(Box{0, 0, 400, 300}, "o");
  name(Box{200, 150, 360, 240}, "inner");
  const struct {
    const char* script;
    struct Point {
      int x, y;
      const char* who;  // "o", "inner" or "page"
    } points[4];
  } steps[] = {
      {"d.showModal()", {{150, 90, "page"}, {50, 25, "o"}, {350, 250, "o"}, {300, 90, "o"}}},
      {"d.style.left = '250px'",
       {{150, 90, "o"}, {300, 90, "page"}, {50, 25, "o"}, {350, 250, "o"}}},
      // A dialog open but not painted (hidden, transparent) cuts nothing.
      {"d.style.visibility = 'hidden'",
       {{300, 90, "o"}, {150, 90, "o"}, {50, 25, "o"}, {350, 250, "o"}}},
      {"d.style.visibility = ''; d.style.opacity = '0'",
       {{300, 90, "o"}, {150, 90, "o"}, {50, 25, "o"}, {350, 250, "o"}}},
      {"d.style.opacity = ''; d.style.filter = 'opacity(0)'",
       {{300, 90, "o"}, {150, 90, "o"}, {50, 25, "o"}, {350, 250, "o"}}},
      {"d.style.filter = ''", {{300, 90, "page"}, {150, 90, "o"}, {50, 25, "o"}, {350, 250, "o"}}},
      {"p.showPopover()", {{350, 250, "page"}, {300, 90, "page"}, {150, 90, "o"}, {50, 25, "o"}}},
      {"d.close()", {{300, 90, "o"}, {350, 250, "page"}, {150, 90, "o"}, {50, 25, "o"}}},
      {"p.hidePopover()", {{350, 250, "o"}, {300, 90, "o"}, {150, 90, "o"}, {399, 299, "o"}}},
      {"d.style.left = '250px'; d.style.top = '170px'; d.showModal(); d2.showModal()",
       {{280, 200, "inner"}, {380, 280, "page"}, {150, 90, "o"}, {50, 25, "o"}}},
      // Closed and shown again in one turn, a dialog goes above the others.
      {"d.close(); d.showModal()",
       {{280, 200, "page"}, {220, 160, "inner"}, {380, 280, "page"}, {150, 90, "o"}}},
      {"d.close(); d2.close()", {{280, 200, "o"}, {380, 280, "o"}, {150, 90, "o"}, {50, 25, "o"}}},
      // An opaque backdrop hides all the page under the dialog, a tint none.
      {"d2.className = 'opaque'; d2.showModal()",
       {{280, 200, "inner"}, {380, 280, "page"}, {150, 90, "page"}, {50, 25, "page"}}},
      // Hidden, the dialog and its backdrop paint nothing.
      {"d2.style.visibility = 'hidden'",
       {{280, 200, "o"}, {380, 280, "o"}, {150, 90, "o"}, {50, 25, "o"}}},
      {"d2.close(); d2.className = ''; d2.style.visibility = ''",
       {{280, 200, "o"}, {380, 280, "o"}, {150, 90, "o"}, {50, 25, "o"}}},
      {"d.style.cssText += ';left:0;top:0;width:500px;height:400px'; d.showModal()",
       {{280, 200, "page"}, {380, 280, "page"}, {150, 90, "page"}, {0, 0, "page"}}},
      {"d.close()", {{280, 200, "o"}, {380, 280, "o"}, {150, 90, "o"}, {0, 0, "o"}}},
  };
  for (const auto& step : steps) {
    ASSERT_EQ(Eval(std::string(step.script) + "; true"), "true") << step.script;
    std::string seen;
    EXPECT_TRUE(WaitFor([&] {
      seen.clear();
      bool all = true;
      for (const auto& point : step.points) {
        std::string at = At(point.x, point.y);
        if (names.count(at)) at = names[at];
        all = all && at == point.who;
        seen += std::to_string(point.x) + "," + std::to_string(point.y) + ": " + at + "; ";
      }
      return all;
    })) << step.script
        << ": " << seen;
  }
  // With nothing over it, the window has no shape of its own.
  const std::vector<Shown> outers = ControlWindows("KyVideo box");
  for (const Shown& outer : outers) {
    if (outer.shown) {
      EXPECT_LE(outer.parts.size(), 1u) << outer.box;
    }
  }
  // A picture of the program shows the dialog over the control's pane (black
  // without video), the pane around it.
  ASSERT_EQ(Eval("show(o); d.style.cssText = '" + std::string(kFlat) +
                 "left:100px;top:50px;width:100px;height:80px'; d.showModal(); true"),
            "true");
  ASSERT_TRUE(WaitFor([&] { return At(150, 90) == "page"; }));
  const auto pane = [](const kyplat::Pixels& picture, const Box& area) {
    int count = 0;
    for (int y = area.top; y < area.bottom; ++y) {
      for (int x = area.left; x < area.right; ++x) count += picture.ColorAt(x, y) == RGB(0, 0, 0);
    }
    return count;
  };
  kyplat::Pixels picture;
  EXPECT_TRUE(WaitFor([&] {
    picture = Browser().Picture();
    return pane(picture, Box{250, 50, 350, 130}) == 100 * 80;
  })) << "the pane beside the dialog";
  EXPECT_EQ(pane(picture, Box{100, 50, 200, 130}), 0) << "the pane under the dialog";
}

// Whether a dialog's backdrop hides the page under it is judged from what
// it paints: a colour, gradients and pictures (of the page's folder),
// opaque and covering the view, hide every control outside the dialog;
// anything the page shows through (a tint, a colour stop or pixel of some
// transparency, a layer that does not cover the view) hides none.
TEST_F(PageTopLayerTest, ABackdropHidesTheControlsWhenWhatItPaintsIsOpaque) {
  ASSERT_NO_FATAL_FAILURE(Open("", std::string(kPlaced) + R"(id="o" width="400" height="300"
        style="position:absolute;left:0;top:0"></object>
      <dialog id="d" style="margin:0;padding:0;border:0;position:fixed;left:500px;top:50px;
        width:100px;height:80px"></dialog><style id="rule"></style>)"));
  // Pictures beside the page: one opaque, one with a pixel half transparent.
  for (const auto& [file, alpha] : {std::pair{"opaque.png", 1.0}, {"clear.png", 0.5}}) {
    cairo_surface_t* picture = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 64, 64);
    cairo_t* cr = cairo_create(picture);
    cairo_set_source_rgba(cr, 0.2, 0.4, 0.6, 1.0);
    cairo_paint(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_rgba(cr, 0.2, 0.4, 0.6, alpha);
    cairo_rectangle(cr, 10, 10, 1, 1);  // one pixel tells
    cairo_fill(cr);
    cairo_destroy(cr);
    ASSERT_EQ(cairo_surface_write_to_png(picture, (m_dir.Path() / "www" / file).c_str()),
              CAIRO_STATUS_SUCCESS);
    cairo_surface_destroy(picture);
  }
  const struct {
    const char* backdrop;
    bool hides;
  } cases[] = {
      {"linear-gradient(rgb(200, 0, 0), blue)", true},
      {"repeating-radial-gradient(circle, red, red 5px, #00f 5px, #00f 10px)", true},
      {"conic-gradient(red, color(srgb 0 1 0), red)", true},
      {"linear-gradient(red, rgba(0, 0, 255, 0.5))", false},
      {"linear-gradient(red, transparent)", false},
      {"linear-gradient(red, blue) no-repeat 0 0 / 50% 50%", false},
      {"linear-gradient(red, blue) no-repeat 0 0 / 100% 100%", true},
      {"url(opaque.png)", true},
      {"url(clear.png)", false},
      {"url(opaque.png) no-repeat", false},
      {"url(opaque.png) no-repeat center / cover", true},
      {"rgba(0, 0, 0, 0.4) url(clear.png)", false},
      {"linear-gradient(red, red), rgb(0 0 0 / 50%)", true},
  };
  for (const auto& c : cases) {
    const std::string backdrop = c.backdrop;
    ASSERT_EQ(Eval("d.close(); rule.textContent = '#d::backdrop { background: " + backdrop +
                   " }'; d.showModal(); true"),
              "true")
        << backdrop;
    std::string at;
    EXPECT_TRUE(WaitFor([&] { return (at = At(50, 25)) == (c.hides ? "page" : "[0,0 400,300]"); }))
        << backdrop << ": " << at;
  }
}

// A dialog the page opened while it had no object cuts the window of one
// inserted later: before the page's first object, and after all its
// objects had gone.
TEST_F(PageTopLayerTest, ADialogOpenedBeforeTheObjectCutsItsWindow) {
  ASSERT_NO_FATAL_FAILURE(Open("", R"(<dialog id="d" style="margin:0;padding:0;border:0;
      position:fixed;left:100px;top:50px;width:100px;height:80px"></dialog>
      <div id="stage"></div>)"));
  for (const char* pass : {"first object", "after the objects went"}) {
    ASSERT_EQ(Eval("d.showModal(); true"), "true");
    ASSERT_EQ(Eval(std::string("stage.innerHTML = '") + kPlaced +
                   R"(width=\"400\" height=\"300\" style=\"position:absolute;left:0;top:0\">)"
                   "</object>'; stage.firstChild.SendMsgToPlugin('{}'); true"),
              "true");
    std::string at;
    EXPECT_TRUE(WaitFor([&] { return (at = At(150, 90)) == "page" && At(50, 25) != "page"; }))
        << pass << ": " << at;
    ASSERT_EQ(Eval("d.close(); true"), "true");
    ASSERT_TRUE(WaitFor([&] { return At(150, 90) != "page"; })) << pass;
    ASSERT_EQ(Eval("stage.textContent = ''; true"), "true");
    ASSERT_TRUE(WaitFor([&] { return ShownBoxes().empty(); })) << pass;
  }
}

}  // namespace
}  // namespace page_top_layer
