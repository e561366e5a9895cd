// The control's window where the page paints its object's box, in the frame
// that paints it: whatever moves the box (animations, transitions, style
// rules edited by script, state rules, scrolled boxes in shadow trees,
// scaled frames), stacked as the page paints the boxes and clipped as it
// clips them, in display pixels at any scale and zoom.
#include "tests/shell/page_follow_fixture.h"
#include "tests/support/scaled_toolkit.h"

namespace {

// An animation, a transition, a script's animation and the page's own
// animation frame callback move the box in every frame: the window is where
// the page paints the box in the same frame. Each is stopped at two frames
// it reached and the page's box read then.
TEST_F(PageFollowTest, TheWindowIsWhereAnAnimationPaintsTheBoxInTheSameFrame) {
  ASSERT_NO_FATAL_FAILURE(Open(R"(<style>
      @keyframes slide { from { margin-left: 0 } to { margin-left: 600px } }
      .sliding { animation: slide 4s linear infinite }
    </style>)",
                               std::string("<div>") + kObject + "</div>"));
  const struct {
    const char* name;
    const char* start;
  } cases[] = {
      {"a CSS animation", "ocx.className = 'sliding'"},
      {"a CSS transition",
       "ocx.style.transition = 'margin-left 4s linear'; ocx.style.marginLeft = '600px'"},
      {"element.animate()",
       "ocx.animate([{marginLeft: '0px'}, {marginLeft: '600px'}], "
       "{duration: 4000, iterations: Infinity})"},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(Eval("ocx.getAnimations().forEach(a => a.cancel()); ocx.className = '';"
                   " ocx.removeAttribute('style'); " +
                   std::string(c.start) + "; true"),
              "true");
    int left = 0;
    for (const int frames : {4, 10}) {
      // Read in the frame the animation is paused in; the bridge looked at
      // the boxes earlier in that frame.
      const Reported seen = WhenReported(
          "after(" + std::to_string(frames) +
          ", () => { document.getAnimations().forEach(a => a.pause()); report(box(ocx)); })");
      ASSERT_EQ(seen.boxes.size(), 1u);
      EXPECT_GT(seen.boxes[0].left, left) << c.name << ": the box moved on";
      left = seen.boxes[0].left;
      EXPECT_TRUE(HasControlAt(seen, seen.boxes[0]))
          << c.name << " after " << frames << " frames: the box at " << seen.boxes[0]
          << ", the windows " << Describe(seen.controls);
      ASSERT_EQ(Eval("document.getAnimations().forEach(a => a.play()); true"), "true");
    }
  }
  // The page's own animation frame callback moves the box 8 pixels a frame,
  // called after the bridge's in each frame (it starts while the bridge
  // looks, as on a busy page): the window is where it moved the box, in the
  // frame it moved it.
  ASSERT_EQ(Eval("ocx.getAnimations().forEach(a => a.cancel()); ocx.className = '';"
                 " ocx.removeAttribute('style'); true"),
            "true");
  for (const int frames : {4, 10}) {
    const Reported seen = WhenReported(
        "((n) => { let left = 0; setTimeout(() => { ocx.style.marginTop = '0px';"
        " queueMicrotask(() => requestAnimationFrame(function move() {"
        " ocx.style.marginLeft = (left += 8) + 'px';"
        " if (--n > 0) requestAnimationFrame(move); else report(box(ocx)); })); }); })(" +
        std::to_string(frames) + ")");
    ASSERT_EQ(seen.boxes.size(), 1u);
    EXPECT_EQ(seen.boxes[0].left, 8 * frames);
    EXPECT_TRUE(HasControlAt(seen, seen.boxes[0]))
        << "requestAnimationFrame after " << frames << " frames: the box at " << seen.boxes[0]
        << ", the windows " << Describe(seen.controls);
  }
}

// Changes that no event announces: a style sheet's rule edited by script,
// and a state rule (:hover) the person's pointer sets. The rule edited by
// script is seen at the latest one frame after the page painted it; the
// pointer's, in its frame.
TEST_F(PageFollowTest, TheWindowFollowsRuleChangesAndStateRules) {
  ASSERT_NO_FATAL_FAILURE(Open(R"(<style id="rules">
      #ocx { margin-left: 0 }
      #hot { width: 120px; height: 80px; background: #0000ff }
      #hot:hover + #ocx { margin-left: 300px }
    </style>)",
                               std::string("<div id=\"hot\"></div>") + kObject));
  // Resting: the page has drawn several frames since it loaded.
  ASSERT_EQ(Eval("after(10, () => window.rested = true); true"), "true");
  ASSERT_TRUE(WaitUntil("window.rested === true"));
  const struct {
    const char* name;
    const char* change;
  } rules[] = {
      {"a rule's property", "rules.sheet.cssRules[0].style.marginLeft = '480px'"},
      {"a rule inserted", "rules.sheet.insertRule('#ocx { margin-top: 40px }', 3)"},
      {"a rule deleted", "rules.sheet.deleteRule(3)"},
  };
  for (const auto& r : rules) {
    const Reported seen =
        WhenReported(std::string(r.change) + "; after(3, () => report(box(ocx)))");
    ASSERT_EQ(seen.boxes.size(), 1u);
    EXPECT_TRUE(HasControlAt(seen, seen.boxes[0])) << r.name << ": the box at " << seen.boxes[0]
                                                   << ", the windows " << Describe(seen.controls);
  }
  ASSERT_EQ(Eval("rules.sheet.cssRules[0].style.marginLeft = '0px'; true"), "true");

  // The pointer over the element whose :hover rule moves the object, then away.
  const Box hot{0, 0, 120, 80};
  for (const bool over : {true, false}) {
    m_reported.reset();
    ASSERT_EQ(Eval(std::string("hot.addEventListener('") + (over ? "pointerover" : "pointerout") +
                   "', () => after(1, () => report(box(ocx))), {once: true}); true"),
              "true");
    MoveTo(over ? (hot.left + hot.right) / 2 : 700, over ? (hot.top + hot.bottom) / 2 : 500);
    ASSERT_TRUE(WaitFor([&] { return m_reported.has_value(); })) << (over ? "over" : "away");
    ASSERT_EQ(m_reported->boxes.size(), 1u);
    EXPECT_EQ(m_reported->boxes[0].left, over ? 300 : 0);
    EXPECT_TRUE(HasControlAt(*m_reported, m_reported->boxes[0]))
        << (over ? "hovered" : "left") << ": the box at " << m_reported->boxes[0]
        << ", the windows " << Describe(m_reported->controls);
  }
}

// A box scrolled inside a shadow tree's scrolled box: the scroll event stays
// in the shadow tree, and the window follows in the frame that paints it,
// cut to the scrolled box.
TEST_F(PageFollowTest, AnObjectScrolledInAShadowTreeFollowsInTheSameFrame) {
  ASSERT_NO_FATAL_FAILURE(Open("", R"(<div id="host" style="margin: 20px"></div><script>
      const root = host.attachShadow({mode: 'open'});
      root.innerHTML = '<div id="scroller" style="overflow:auto;width:400px;height:200px">' +
        '<div style="height:60px"></div>)" +
                                       std::string(kObject) +
                                       R"(<div style="height:600px"></div></div>';
      window.scroller = root.getElementById('scroller');
      window.o = show(root.getElementById('ocx'));
    </script>)"));
  for (const int top : {30, 100, 180}) {
    const Reported seen = WhenReported(
        "scroller.addEventListener('scroll', () => after(1, () => report(box(o), inner(scroller))),"
        " {once: true}); scroller.scrollTop = " +
        std::to_string(top));
    ASSERT_EQ(seen.boxes.size(), 2u);
    const Box& b = seen.boxes[0];
    const Box& s = seen.boxes[1];
    EXPECT_EQ(b.top, 20 + 60 - top);
    EXPECT_TRUE(HasControlAt(seen, b)) << "scrolled to " << top << ": the box at " << b
                                       << ", the windows " << Describe(seen.controls);
    const Box visible{std::max(b.left, s.left), std::max(b.top, s.top), std::min(b.right, s.right),
                      std::min(b.bottom, s.bottom)};
    ASSERT_EQ(seen.outers.size(), 1u);
    EXPECT_TRUE(seen.outers[0].shown);
    EXPECT_EQ(seen.outers[0].box, visible) << "scrolled to " << top;
  }
}

// A box scrolled into sight from farther than the margin around the view
// within which boxes are looked at in every frame (the view jumped), or
// from under the edge of the frame its document shows in: its window shows
// in the frame that paints it.
TEST_F(PageFollowTest, ABoxScrolledIntoSightShowsInTheSameFrame) {
  m_dir.Write("www/inner.html",
              std::string("<!DOCTYPE html><html><body style=\"margin:0; height:3000px\">") +
                  kPageHelpers + R"(<div style="height:400px"></div>)" + kObject +
                  "<script>show(ocx);</script></body></html>");
  const struct {
    const char* name;
    const char* body;
    const char* scroller;  // the window whose view scrolls
    int into;              // where it scrolls to for the box to show
    const char* clip;      // what clips the box, in the view
  } cases[] = {
      {"the view jumps",
       R"(<div style="height:3000px"></div><object id="ocx" classid="clsid:6B1E52A0-8C3D-4E71-A45F-219C7D30E801"
          width="320" height="180"></object><div style="height:3000px"></div>
          <script>window.o = show(ocx);</script>)",
       "window", 2900, "[0, 0, innerWidth, innerHeight]"},
      {"a frame's document scrolls",
       R"(<iframe id="frame" src="inner.html" style="position:absolute; left:0; top:0; border:0;
          width:600px; height:300px"></iframe>)",
       "frame.contentWindow", 120, "box(frame)"},
  };
  for (const auto& c : cases) {
    ASSERT_NO_FATAL_FAILURE(Open("", c.body));
    ASSERT_EQ(Eval("window.o = window.o || frame.contentDocument.getElementById('ocx'); true"),
              "true");
    // Back out of sight in between, for the boxes the bridge no longer saw
    // near.
    for (const int top : {c.into, 0, c.into}) {
      const Reported seen = WhenReported(std::string(c.scroller) +
                                         ".addEventListener('scroll', () => after(1, () =>"
                                         " report(box(o), " +
                                         c.clip + ")), {once: true}); " + c.scroller +
                                         ".scrollTo(0, " + std::to_string(top) + ")");
      ASSERT_EQ(seen.boxes.size(), 2u) << c.name;
      const Box& b = seen.boxes[0];
      const Box& clip = seen.boxes[1];
      const Box visible{std::max(b.left, clip.left), std::max(b.top, clip.top),
                        std::min(b.right, clip.right), std::min(b.bottom, clip.bottom)};
      if (visible.bottom <= visible.top) continue;
      ASSERT_EQ(seen.outers.size(), 1u) << c.name;
      EXPECT_TRUE(seen.outers[0].shown) << c.name << ", scrolled to " << top;
      EXPECT_EQ(seen.outers[0].box, visible) << c.name << ", scrolled to " << top;
    }
  }
}

// A frame scaled by a transform shows its document scaled: the window takes
// the scaled place and size, and follows a change of the scale.
TEST_F(PageFollowTest, AnObjectInAScaledFrameTakesTheScaledPlaceAndSize) {
  m_dir.Write("www/inner.html", std::string("<!DOCTYPE html><html><body style=\"margin:0\">") +
                                    kPageHelpers + R"(<div style="padding: 40px 0 0 60px">)" +
                                    kObject + "</div><script>show(ocx);</script></body></html>");
  ASSERT_NO_FATAL_FAILURE(Open("", R"PAGE(<iframe id="frame" src="inner.html" style="border:0;
      width:800px; height:500px; transform-origin:0 0; transform:scale(0.5)"></iframe>)PAGE"));
  for (const double scale : {0.5, 0.75}) {
    ASSERT_EQ(Eval("frame.style.transform = 'scale(" + std::to_string(scale) + ")'; true"), "true");
    EXPECT_TRUE(WindowComesTo(Scaled(Box{60, 40, 380, 220}, scale))) << "scale " << scale;
  }
}

// Two overlapping objects stack as the page paints them: by z-index, then
// by their order in the document, and follow changes of either. The one
// below, whole under the other, leaves the display.
TEST_F(PageFollowTest, OverlappingObjectsStackByZIndexAndDocumentOrder) {
  ASSERT_NO_FATAL_FAILURE(Open("", R"(<div id="stage">
      <object id="a" classid="clsid:6B1E52A0-8C3D-4E71-A45F-219C7D30E801" width="400" height="300"
        style="position:absolute; left:0; top:0; z-index:10"></object>
      <object id="b" classid="clsid:6B1E52A0-8C3D-4E71-A45F-219C7D30E801" width="200" height="150"
        style="position:absolute; left:100px; top:50px; z-index:1"></object></div>
      <script>show(a); show(b);</script>)"));
  const Box a{0, 0, 400, 300};
  const Box b{100, 50, 300, 200};
  const struct {
    const char* change;
    bool aOnTop;
  } cases[] = {
      {"true", true},                    // z-index 10 over 1, though b comes later
      {"a.style.zIndex = '0'", false},   // now under
      {"a.style.zIndex = '1'", false},   // equal: the later one paints over
      {"stage.appendChild(a)", true},    // a comes later now
      {"a.style.zIndex = '-1'", false},  // below the flow
      {"a.style.zIndex = 'auto'; b.style.zIndex = 'auto'", true},  // placed, in document order
  };
  for (const auto& c : cases) {
    const Reported seen = WhenReported(std::string(c.change) + "; after(2, () => report())");
    int at[2] = {-1, -1};  // a's and b's places in the stacking, lowest first
    for (std::size_t i = 0; i < seen.outers.size(); ++i) {
      if (seen.outers[i].box == a) at[0] = static_cast<int>(i);
      if (seen.outers[i].box == b) at[1] = static_cast<int>(i);
    }
    ASSERT_GE(at[0], 0) << c.change << ": " << Describe(seen.outers);
    EXPECT_TRUE(seen.outers[at[0]].shown) << c.change;
    if (c.aOnTop) {
      // b lies whole under a: nothing of it shows.
      EXPECT_TRUE(at[1] < 0 || !seen.outers[at[1]].shown)
          << c.change << ": " << Describe(seen.outers);
    } else {
      ASSERT_GE(at[1], 0) << c.change << ": " << Describe(seen.outers);
      EXPECT_TRUE(seen.outers[at[1]].shown) << c.change;
      EXPECT_GT(at[1], at[0]) << c.change << ": b over a, " << Describe(seen.outers);
    }
  }
}

// A box is clipped by the boxes around it that contain it: a fixed box
// escapes a box with hidden overflow, an absolutely placed one escapes such
// a box that does not place it; the body's overflow is the view's. A clip
// or a clip path clips all inside, fixed boxes too; a clip path that is a
// rectangle cuts the window to it, another shape to its reference box.
TEST_F(PageFollowTest, TheWindowIsClippedAsThePageClipsTheBox) {
  ASSERT_NO_FATAL_FAILURE(Open("", "<div id=\"stage\"></div>"));
  const std::string object = std::string(
      R"(<object classid="clsid:6B1E52A0-8C3D-4E71-A45F-219C7D30E801" width="320" height="180" style=")");
  // A wrapper of the object's size at 200, 100 whose style ends with `clip`.
  const auto wrapped = [&object](const std::string& clip) {
    return "<div style=\"position:absolute;left:200px;top:100px;" + clip + "\">" + object +
           "display:block\"></object></div>";
  };
  const struct {
    const char* name;
    std::string markup;
    Box visible;
  } cases[] = {
      {"fixed in hidden overflow",
       "<div style=\"overflow:hidden;width:50px;height:50px\">" + object +
           "position:fixed;left:200px;top:100px\"></object></div>",
       Box{200, 100, 520, 280}},
      {"absolute in hidden overflow that does not place it",
       "<div style=\"position:relative\"><div style=\"overflow:hidden;width:50px;height:50px\">" +
           object + "position:absolute;left:200px;top:100px\"></object></div></div>",
       Box{200, 100, 520, 280}},
      {"absolute in hidden overflow that places it",
       "<div style=\"position:relative;overflow:hidden;width:300px;height:150px\">" + object +
           "position:absolute;left:200px;top:100px\"></object></div>",
       Box{200, 100, 300, 150}},
      {"fixed in a transformed box with hidden overflow",
       "<div style=\"transform:translateX(0);overflow:hidden;width:300px;height:150px\">" + object +
           "position:fixed;left:200px;top:100px\"></object></div>",
       Box{200, 100, 300, 150}},
      {"static in a short body whose overflow is the view's",
       "<style>body { overflow: hidden; height: 20px }</style><div style=\"height:100px\">"
       "</div>" +
           object + "\"></object>",
       Box{0, 100, 320, 280}},
      {"clip on a placed wrapper", wrapped("clip:rect(0 100px 60px 0)"), Box{200, 100, 300, 160}},
      {"clip-path inset()", wrapped("clip-path:inset(40%)"), Box{328, 172, 392, 208}},
      {"clip-path inset() with round corners and a reference box",
       wrapped("clip-path:inset(10px 20px round 8px) content-box;padding:5px"),
       Box{225, 115, 505, 275}},
      {"clip-path rect()", wrapped("clip-path:rect(10px 50px 60px 5px)"), Box{205, 110, 250, 160}},
      {"clip-path xywh()", wrapped("clip-path:xywh(1px 2px 30% 40px)"), Box{201, 102, 297, 142}},
      {"clip-path of a rectangular polygon",
       wrapped("clip-path:polygon(0 0,50% 0,50% 100%,0 100%)"), Box{200, 100, 360, 280}},
      {"clip-path circle(): its reference box", wrapped("clip-path:circle(20%)"),
       Box{200, 100, 520, 280}},
      {"clip-path on the object itself",
       object + "position:absolute;left:200px;top:100px;clip-path:inset(10px 20px 30px 40px)\">"
                "</object>",
       Box{240, 110, 500, 250}},
      // The clip mapped through what turns or flips the box: the top half
      // of an object turned a quarter clockwise is painted on the right.
      {"clip-path on an object in a parent turned 90 degrees",
       "<div style=\"position:absolute;left:200px;top:100px;width:320px;height:180px;"
       "transform:rotate(90deg)\">" +
           object + "display:block;clip-path:inset(0 0 50% 0)\"></object></div>",
       Box{360, 30, 450, 350}},
      {"clip-path on an object in a flipped parent",
       wrapped("transform:scaleX(-1)") + "<style>object { clip-path: inset(0 50% 0 0) }</style>",
       Box{360, 100, 520, 280}},
      {"fixed in a box with a clip path",
       "<div style=\"clip-path:inset(0);width:300px;height:150px\">" + object +
           "position:fixed;left:200px;top:100px\"></object></div>",
       Box{200, 100, 300, 150}},
  };
  for (const auto& c : cases) {
    std::string markup = c.markup;
    for (std::size_t at = 0; (at = markup.find('\'', at)) != std::string::npos; at += 2) {
      markup.replace(at, 1, "\\'");
    }
    ASSERT_EQ(Eval("stage.innerHTML = '" + markup + "'; show(stage.querySelector('object')); true"),
              "true")
        << c.name;
    std::vector<Shown> outers;
    EXPECT_TRUE(WaitFor([&] {
      outers = ControlWindows("KyVideo box");
      return outers.size() == 1 && outers[0].shown && outers[0].box == c.visible;
    })) << c.name
        << ": " << Describe(outers) << " instead of " << c.visible;
  }
}

// Nothing the bridge does raises an error in the page: a page whose own
// resize observer changes the object's size saw the bridge's observer
// report a loop error; a page that replaced the engine's functions the
// bridge uses changes nothing of it.
TEST_F(PageFollowTest, TheBridgeRaisesNoErrorInThePage) {
  ASSERT_NO_FATAL_FAILURE(Open(R"(<script>
      window.errors = [];
      addEventListener("error", (e) => errors.push(String(e.message)));
    </script>)",
                               R"(<div><div><div><div id="deep" style="width:10px;height:10px">
      </div></div></div></div>)" + std::string(kObject) +
                                   R"(<script>
      show(ocx);
      let n = 0;
      new ResizeObserver(() => { ocx.style.width = (320 + (++n % 2) * 40) + 'px'; }).observe(deep);
      window.grow = (k) => { if (k > 0) { deep.style.width = (10 + k) + 'px'; after(2, () => grow(k - 1)); }
        else window.grown = true; };
      // The engine's functions, as the page's script sees them.
      window.requestAnimationFrame = null;
      window.IntersectionObserver = undefined;
      Element.prototype.getBoundingClientRect = () => { throw new Error("no boxes"); };
      Object.defineProperty(HTMLElement.prototype, "offsetWidth", {value: 0});
      window.where = () => { const r = ocx.getClientRects()[0];
        return [r.left, r.top, r.right, r.bottom].map(Math.round); };
    </script>)"));
  ASSERT_EQ(Eval("setTimeout(() => grow(12)); true"), "true");
  ASSERT_TRUE(WaitUntil("window.grown === true"));
  // The page's last change is followed all the same.
  Json::Value where;
  Json::Reader().parse(Eval("where()"), where);
  EXPECT_TRUE(WindowComesTo(BoxOf(where)));
  EXPECT_EQ(Eval("JSON.stringify(errors)"), "\"[]\"");
}

// A box the page does not paint has no window, whatever hides it: content
// skipped around it (content-visibility: hidden, not auto) or its own
// content skipped, a transparent ancestor or a filter that leaves nothing,
// visibility.
TEST_F(PageFollowTest, ABoxThePageDoesNotPaintHasNoWindow) {
  ASSERT_NO_FATAL_FAILURE(
      Open("", std::string("<div id=\"wrap\">") + kObject + "</div><script>show(ocx);</script>"));
  const struct {
    const char* element;  // the one styled
    const char* style;
    bool shown;
  } cases[] = {
      {"wrap", "content-visibility: hidden", false},
      {"wrap", "content-visibility: auto", true},
      {"wrap", "opacity: 0", false},
      {"wrap", "opacity: 0.5", true},
      {"wrap", "filter: blur(1px) opacity(0%)", false},
      {"wrap", "filter: opacity(0.5)", true},
      {"wrap", "visibility: hidden", false},
      {"wrap", "", true},
      {"ocx", "content-visibility: hidden", false},
      {"ocx", "filter: opacity(0)", false},
      {"ocx", "", true},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(Eval(std::string(c.element) + ".style.cssText = '" + c.style + "'; true"), "true");
    EXPECT_TRUE(WaitFor([&] { return ShownWindows("KyVideo box") == (c.shown ? 1 : 0); }))
        << c.element << ": " << c.style;
  }
}

// An object turned edge-on to the view (a quarter turn about the vertical
// or the horizontal axis, with perspective), of which the page paints
// nothing but its edge, shows no window over the text beside it; one turned
// less shows its window over what the page paints of it.
TEST_F(PageFollowTest, AnObjectTurnedEdgeOnShowsNoWindow) {
  ASSERT_NO_FATAL_FAILURE(Open("", std::string(R"(<p style="font: 40px/48px sans-serif; margin: 0;
      position: absolute; left: 0; top: 0; width: 700px">)") +
                                       std::string(40, 'W') + R"(</p>
      <div style="position: absolute; left: 100px; top: 40px">)" +
                                       kObject + "</div><script>show(ocx);</script>"));
  const struct {
    const char* transform;
    bool shown;
  } cases[] = {
      {"perspective(500px) rotateY(90deg)", false},
      {"perspective(500px) rotateX(90deg)", false},
      {"rotateY(90deg)", false},
      {"perspective(500px) rotateY(60deg)", true},
      {"perspective(500px) rotateY(89deg)", true},
      {"none", true},
  };
  const COLORREF pane = RGB(20, 180, 60);
  for (const auto& c : cases) {
    ASSERT_EQ(Eval(std::string("ocx.style.transform = '") + c.transform + "'; true"), "true");
    EXPECT_TRUE(WaitFor([&] { return ShownWindows("KyVideo box") == (c.shown ? 1 : 0); }))
        << c.transform;
    // What the display shows there: the control's picture, or the page's text.
    const kyplat::Pixels shot = Browser().Snapshot();
    int seen = 0;
    int text = 0;
    for (int y = 0; y < 400; ++y) {
      for (int x = 0; x < 700; ++x) {
        const COLORREF p = shot.ColorAt(x, y);
        seen += p == pane;
        text += GetRValue(p) + GetGValue(p) + GetBValue(p) < 3 * 96;
      }
    }
    if (c.shown) {
      EXPECT_GT(seen, 100) << c.transform;
    } else {
      EXPECT_EQ(seen, 0) << c.transform;
    }
    EXPECT_GT(text, 1000) << c.transform << ": the page's text shows";
  }
}

// A bare object on a plain page moved by a style rule the script edits: the
// page's picture does not change, no picture of it comes to wait for, and
// the window stands at the new place when the page reports the frame (the
// program draws nothing meanwhile); the display shows the control there.
TEST_F(PageFollowTest, AMoveThatChangesNothingOfThePicturesIsFollowedAtOnce) {
  ASSERT_NO_FATAL_FAILURE(Open(R"(<style id="rules">
      #ocx { position: absolute; left: 0; top: 100px }
    </style>)",
                               std::string(kObject) + "<script>show(ocx);</script>"));
  ASSERT_TRUE(WindowComesTo(Box{0, 100, 320, 280}));
  m_drawOnReport = false;
  for (const int left : {600, 0, 900}) {
    const Reported seen =
        WhenReported("rules.sheet.cssRules[0].style.left = '" + std::to_string(left) +
                     "px'; after(3, () => report(box(ocx)))");
    ASSERT_EQ(seen.boxes.size(), 1u);
    EXPECT_EQ(seen.boxes[0].left, left);
    EXPECT_TRUE(HasControlAt(seen, seen.boxes[0]))
        << "the box at " << seen.boxes[0] << ", the windows " << Describe(seen.controls);
    // What the display showed then, along the row through the box: the
    // control's colour from its left edge on, none before it.
    int first = -1;
    for (int x = 0; x < seen.screen.width && first < 0; ++x) {
      if (seen.screen.ColorAt(x, 190) == RGB(20, 180, 60)) first = x;
    }
    EXPECT_GE(first, left) << "the control's picture left of its box";
    EXPECT_LE(first, left + 4) << "no control's picture at its box";
  }
}

// A page zoomed: the box's page pixels are more display pixels each, and
// the control's window is that many, placed and sized on the display.
TEST_F(PageFollowTest, AZoomedPagePlacesTheWindowInDisplayPixels) {
  ASSERT_NO_FATAL_FAILURE(Open("", std::string("<div style=\"padding: 30px 0 0 40px\">") + kObject +
                                       "</div><script>show(ocx);</script>"));
  for (const double zoom : {1.5, 1.0, 0.5}) {
    webkit_web_view_set_zoom_level(WEBKIT_WEB_VIEW(m_view), zoom);
    EXPECT_TRUE(WindowComesTo(Scaled(Box{40, 30, 360, 210}, zoom))) << "zoom " << zoom;
  }
}

// CSS zoom on an ancestor (alone, and with the page's zoom) scales the box
// where the page paints it: the window takes that place and size.
TEST_F(PageFollowTest, CssZoomOnAnAncestorPlacesAndSizesTheWindowWherePainted) {
  ASSERT_NO_FATAL_FAILURE(Open("", std::string("<div id=\"zoomed\"><div style=\"padding: 30px 0 0 "
                                               "40px\">") +
                                       kObject + "</div></div><script>show(ocx);</script>"));
  const struct {
    double css;
    double page;
  } cases[] = {{2, 1}, {0.5, 1}, {2, 1.5}, {1, 1}};
  for (const auto& c : cases) {
    webkit_web_view_set_zoom_level(WEBKIT_WEB_VIEW(m_view), c.page);
    ASSERT_EQ(Eval("zoomed.style.zoom = '" + std::to_string(c.css) + "'; true"), "true");
    EXPECT_TRUE(WindowComesTo(Scaled(Box{40, 30, 360, 210}, c.css * c.page)))
        << "zoom " << c.css << " in a page zoomed " << c.page;
  }
}

// CSS zoom on the page's root or an ancestor, with the page scrolled (and
// zoomed): the window lies inside the border the page paints around the
// box, as large as the box is painted.
TEST_F(PageFollowTest, CssZoomOnAScrolledPagePlacesTheWindowWhereThePagePaintsTheBox) {
  ASSERT_NO_FATAL_FAILURE(Open("", R"(<div style="height:4000px"></div><div id="zoomed"
      style="position:absolute;left:0;top:0"><object id="ocx" classid="clsid:6B1E52A0-8C3D-4E71-A45F-219C7D30E801"
      width="320" height="180" style="position:absolute;left:40px;top:200px;
      border:10px solid #ff00ff"></object></div><script>show(ocx);</script>)"));
  const struct {
    const char* zoomed;  // the element zoomed
    double css;
    double page;
  } cases[] = {{"zoomed", 2, 1},
               {"document.documentElement", 1.5, 1},
               {"document.body", 0.8, 1},
               {"zoomed", 2, 1.5},
               {"zoomed", 1, 1}};
  for (const auto& c : cases) {
    webkit_web_view_set_zoom_level(WEBKIT_WEB_VIEW(m_view), c.page);
    ASSERT_EQ(Eval("for (const e of [zoomed, document.documentElement, document.body])"
                   " e.style.zoom = ''; " +
                   std::string(c.zoomed) + ".style.zoom = '" + std::to_string(c.css) +
                   "'; scrollTo(0, 0); scrollBy(0, 100); true"),
              "true");
    const int width = static_cast<int>(320 * c.css * c.page + 0.5);
    const int height = static_cast<int>(180 * c.css * c.page + 0.5);
    std::vector<Shown> windows;
    Box painted;
    EXPECT_TRUE(WaitFor([&] {
      windows = ControlWindows();
      if (windows.size() != 1 || !windows[0].shown) return false;
      const Box& b = windows[0].box;
      if (b.right - b.left != width || b.bottom - b.top != height) return false;
      painted = InsideRing(Browser().Snapshot(), RGB(255, 0, 255));
      return painted == b;
    })) << c.zoomed
        << " at zoom " << c.css << " in a page zoomed " << c.page << ": the window at "
        << Describe(windows) << ", the page painted the box at " << painted;
  }
}

// With the window's scale factor at 2, a page pixel is two display pixels:
// the control's window lies over the box in display pixels, and the control,
// as large as that window, draws its picture one to one into all of it.
using ScaledPageFollowTest = AtScaleTwo<PageFollowTest>;

TEST_F(ScaledPageFollowTest, TheWindowIsPlacedInDisplayPixelsAtScaleTwo) {
  ASSERT_NO_FATAL_FAILURE(Open("", std::string("<div style=\"padding: 30px 0 0 40px\">") + kObject +
                                       "</div><script>show(ocx);</script>"));
  ASSERT_EQ(gtk_widget_get_scale_factor(m_view), 2);
  ASSERT_TRUE(WindowComesTo(Box{80, 60, 720, 420}));
  // The grid, as large as the window: its colour reaches the window's far
  // corner, not that of a box of page pixels.
  RECT view{};
  const unsigned long top = Browser().DisplayWindow(&view);
  const std::vector<DisplayHand::Seen> seen = m_hand.Windows(top, "KyVideo control");
  ASSERT_EQ(seen.size(), 1u);
  Box bounds;
  int width = 0;
  int height = 0;
  EXPECT_TRUE(WaitFor([&] {
    const std::vector<std::uint32_t> picture = m_hand.Picture(seen[0].id, &width, &height);
    bounds = Box{width, height, 0, 0};
    for (std::size_t i = 0; i < picture.size(); ++i) {
      if (picture[i] != 0x14B43Cu) continue;  // RGB(20, 180, 60)
      const int x = static_cast<int>(i) % width;
      const int y = static_cast<int>(i) / width;
      bounds = Box{std::min(bounds.left, x), std::min(bounds.top, y), std::max(bounds.right, x + 1),
                   std::max(bounds.bottom, y + 1)};
    }
    return bounds == (Box{0, 0, 640, 360});
  })) << "the grid's colour within "
      << bounds << " of a window of " << width << " x " << height;
  // CSS zoom on an ancestor scales that place and size once more.
  for (const double zoom : {2.0, 0.5}) {
    ASSERT_EQ(Eval("ocx.parentNode.style.zoom = '" + std::to_string(zoom) + "'; true"), "true");
    EXPECT_TRUE(WindowComesTo(Scaled(Box{80, 60, 720, 420}, zoom))) << "zoom " << zoom;
  }
  // Zoomed in a scrolled page, inside the border the page paints around it.
  ASSERT_EQ(Eval("ocx.style.border = '10px solid #ff00ff'; ocx.parentNode.style.zoom = '2';"
                 " document.body.style.height = '4000px'; scrollTo(0, 30); true"),
            "true");
  std::vector<Shown> windows;
  Box painted;
  EXPECT_TRUE(WaitFor([&] {
    windows = ControlWindows();
    if (windows.size() != 1 || windows[0].box.right - windows[0].box.left != 1280) return false;
    painted = InsideRing(Browser().Snapshot(), RGB(255, 0, 255));
    return painted == windows[0].box;
  })) << "the window at "
      << Describe(windows) << ", the page painted the box at " << painted;
}

}  // namespace
