// The mouse in a real page: the display's button and motion events on the
// control's own window over the page reach the control's windows through
// the window layer, and the display shows the layer's cursor there.
#include "tests/shell/page_control_fixture.h"

namespace {

class PageInputTest : public PageControlTest {
 protected:
  // A press and a release as the person gives them at a point of the view.
  void Click(POINT at, unsigned button = 1) {
    MoveTo(at.x, at.y);
    Press(button);
    Release(button);
    Settle();
  }

  // Logs in, opens the sample page's four live panes and waits for their
  // pictures; answers where each card lies in the view.
  void OpenFourPanes() {
    ASSERT_EQ(Eval("login() > 0"), "true");
    ASSERT_TRUE(WaitForEvent(0, 101));
    ASSERT_EQ(Eval("JSON.parse(openLive(4)).Code"), "0");
    m_box = ObjectBox("#ocx");
    ASSERT_TRUE(WaitFor([&] {
      const kyplat::Pixels shot = Browser().Snapshot();
      for (int i = 0; i < 4; ++i) {
        if (!CardBounds(shot, i, &m_cards[i])) return false;
      }
      return true;
    }));
  }

  // The bounds of a channel's card colour inside the control's box.
  bool CardBounds(const kyplat::Pixels& shot, int channel, RECT* bounds) const {
    const COLORREF colour = VaVediTestCardColour(static_cast<uint32_t>(channel));
    RECT r{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    int count = 0;
    for (int y = m_box.top; y < std::min(m_box.bottom, shot.height); ++y) {
      for (int x = m_box.left; x < std::min(m_box.right, shot.width); ++x) {
        if (shot.ColorAt(x, y) != colour) continue;
        ++count;
        r = RECT{std::min<LONG>(r.left, x), std::min<LONG>(r.top, y),
                 std::max<LONG>(r.right, x + 1), std::max<LONG>(r.bottom, y + 1)};
      }
    }
    *bounds = r;
    return count > 2000;
  }
  // Pixels of a colour on the one-pixel ring just around a rectangle: the
  // border of the pane whose picture fills it.
  static int RingPixels(const kyplat::Pixels& shot, const RECT& r, COLORREF colour) {
    int count = 0;
    for (int x = r.left - 1; x <= r.right; ++x) {
      for (int y : {r.top - 1, static_cast<int>(r.bottom)}) count += shot.ColorAt(x, y) == colour;
    }
    for (int y = r.top; y < r.bottom; ++y) {
      for (int x : {r.left - 1, static_cast<int>(r.right)}) count += shot.ColorAt(x, y) == colour;
    }
    return count;
  }
  static POINT Centre(const RECT& r) {
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }
  // The display shows that cursor (its name in the cursor font) soon.
  bool CursorShows(const std::string& name) {
    return WaitFor([&] { return CursorName() == name; });
  }
  // Small moves inside the pane pressed at `at` until the display shows the
  // drag cursor: the control's clock decides when the press became a drag.
  bool DragCursorShows(POINT at) {
    int wiggle = 0;
    return WaitFor([&] {
      wiggle = 3 - wiggle;
      MoveTo(at.x + wiggle, at.y);
      Settle();
      return CursorName() == "fleur";
    });
  }
  // The pane events of the control of that kind and channel so far.
  int PaneEvents(int subType, int channel) {
    return std::atoi(Eval("kyEvents.filter(e => e && e.MainType === 1 && e.SubType === " +
                          std::to_string(subType) +
                          " && e.Data.Channel === " + std::to_string(channel) + ").length")
                         .c_str());
  }

  // A page of the test's own with a 640 x 360 control showing its 2 x 2
  // live grid (no video): `before` runs before the object exists, `after`
  // once the page hears the control's events into kyEvents.
  void OpenOwnPage(const std::string& before, const std::string& after) {
    const auto page = m_dir.Write("www/own.html",
                                  "<!DOCTYPE html><html><body style=\"margin:0\">"
                                  "<script>" +
                                      before +
                                      "</script>"
                                      "<object id=\"ocx\" classid=\"" +
                                      std::string(kClassId) +
                                      "\" width=\"640\" height=\"360\"></object>"
                                      R"(<script>
  window.kyEvents = [];
  ocx.attachEvent("SendMsgToWeb", (m) => kyEvents.push(JSON.parse(m)));
  ocx.SendMsgToPlugin(JSON.stringify({MainType: 62, SubType: 69, Data: {Preview: {showMode: 1}}}));
  ocx.SendMsgToPlugin(JSON.stringify({MainType: 32, SubType: 1}));
)" + after + "</script></body></html>");
    ASSERT_TRUE(Browser().Navigate(u"file://" + page.u16string()));
    ASSERT_TRUE(Browser().WaitForLoad());
    m_box = ObjectBox("#ocx");
    ASSERT_EQ(m_box.right - m_box.left, 640);
    // Its window is on the display before the mouse goes there.
    ASSERT_TRUE(WaitFor([&] {
      const std::vector<Shown> windows = ControlWindows();
      return windows.size() == 1 && windows[0].shown && windows[0].box == m_box;
    }));
  }
  // The centre of a pane of that grid.
  POINT PaneCentre(int pane) const {
    return POINT{m_box.left + 160 + 320 * (pane % 2), m_box.top + 90 + 180 * (pane / 2)};
  }

  Box m_box;
  RECT m_cards[4]{};
};

// The sample page's style: the selection colour and the panes' own.
constexpr COLORREF kSelection = RGB(255, 160, 0);

TEST_F(PageInputTest, AClickOnAPaneSelectsIt) {
  ASSERT_NO_FATAL_FAILURE(OpenFourPanes());
  kyplat::Pixels shot = Browser().Snapshot();
  ASSERT_GT(RingPixels(shot, m_cards[0], kSelection), 0) << "pane 0 is selected at the start";
  ASSERT_EQ(RingPixels(shot, m_cards[2], kSelection), 0);

  Click(Centre(m_cards[2]));
  // The control reports the click; the sample page moves the selection there.
  ASSERT_TRUE(
      WaitUntil("kyEvents.some(e => e && e.MainType === 1 && e.SubType === 50000 && "
                "e.Data.Channel === 2)"));
  EXPECT_TRUE(WaitFor([&] {
    shot = Browser().Snapshot();
    return RingPixels(shot, m_cards[2], kSelection) > 0 &&
           RingPixels(shot, m_cards[0], kSelection) == 0;
  })) << "the border of pane 2 in the selection colour, pane 0's no longer";
}

TEST_F(PageInputTest, DraggingAPaneOntoAnotherSwapsThem) {
  ASSERT_NO_FATAL_FAILURE(OpenFourPanes());
  const POINT from = Centre(m_cards[0]);
  const POINT to = Centre(m_cards[3]);
  MoveTo(from.x, from.y);
  Press(1);
  Settle();
  // Once the press has lasted 200 ms the next move shows the grid's drag
  // cursor, as its nearest standard shape.
  ASSERT_TRUE(DragCursorShows(from));
  for (int step = 1; step <= 4; ++step) {
    MoveTo(from.x + (to.x - from.x) * step / 4, from.y + (to.y - from.y) * step / 4);
  }
  Release(1);
  Settle();
  EXPECT_TRUE(
      WaitUntil("JSON.stringify(JSON.parse(send({MainType: 5, SubType: 74})).Data) === "
                "'[3,1,2,0,4,5,6,7]'"));
  // Channel 0's picture now stands where channel 3's stood, and the other way round.
  EXPECT_TRUE(WaitFor([&] {
    const kyplat::Pixels shot = Browser().Snapshot();
    RECT zero{};
    RECT three{};
    return CardBounds(shot, 0, &zero) && CardBounds(shot, 3, &three) && Centre(zero).x == to.x &&
           Centre(zero).y == to.y && Centre(three).x == from.x && Centre(three).y == from.y;
  }));
  EXPECT_TRUE(CursorShows("left_ptr")) << "the arrow after the drop";
}

// The grid holds the mouse while a pane is dragged: a release beside the box
// still reaches it and ends the drag without a swap.
TEST_F(PageInputTest, AReleaseBesideTheBoxEndsTheDrag) {
  ASSERT_NO_FATAL_FAILURE(OpenFourPanes());
  const POINT from = Centre(m_cards[0]);
  const POINT beside{m_box.right + 20, from.y};  // over the page's log
  MoveTo(from.x, from.y);
  Press(1);
  Settle();
  ASSERT_TRUE(DragCursorShows(from));
  MoveTo(beside.x, beside.y);
  Release(1);
  Settle();
  // The grid no longer drags: back over the pane the cursor is the arrow.
  MoveTo(from.x, from.y);
  Settle();
  EXPECT_TRUE(CursorShows("left_ptr")) << "the release reached the grid";
  EXPECT_EQ(Eval("JSON.stringify(JSON.parse(send({MainType: 5, SubType: 74})).Data)"),
            "\"[0,1,2,3,4,5,6,7]\"");
}

// Two quick presses on a pane are its double click, the right button its
// right click; mouse events that a script makes up reach no window.
TEST_F(PageInputTest, DoubleAndRightClicksReachThePaneButNotMadeUpEvents) {
  ASSERT_NO_FATAL_FAILURE(OpenFourPanes());
  const POINT madeUp = Centre(m_cards[3]);
  Eval(
      "(o => { for (const type of ['mousedown', 'mouseup']) o.dispatchEvent(new MouseEvent(type, "
      "{bubbles: true, button: 0, clientX: " +
      std::to_string(madeUp.x) + ", clientY: " + std::to_string(madeUp.y) +
      "})); })(document.getElementById('ocx'))");

  // Two presses as quick as a hand gives them, while the page's process is
  // busy: a double click by the display's times, however late they are
  // handed on.
  const POINT one = Centre(m_cards[1]);
  MoveTo(one.x, one.y);
  Settle();
  Eval("setTimeout(() => { const end = Date.now() + 300; while (Date.now() < end) {} }, 0); true");
  for (int i = 0; i < 2; ++i) {
    Press(1);
    Release(1);
  }
  Settle();
  ASSERT_TRUE(WaitFor([&] { return PaneEvents(50001, 1) == 1; })) << "the double click";
  EXPECT_EQ(PaneEvents(50000, 1), 1) << "the first press is a click, the second is not";

  Click(Centre(m_cards[2]), 3);
  ASSERT_TRUE(WaitFor([&] { return PaneEvents(50005, 2) == 1; })) << "the right click";
  // The sample page answers it with the pane's stream menu; a press beside
  // the menu closes it, and reaches no pane.
  ASSERT_TRUE(WaitFor([&] { return ShownWindows("KyVideo menu") == 1; })) << "the menu";
  Click(Centre(m_cards[0]));
  EXPECT_TRUE(WaitFor([&] { return ControlWindows("KyVideo menu").empty(); }));
  // The page's events came in order: the made-up press would be before these.
  EXPECT_EQ(PaneEvents(50000, 3), 0);
  EXPECT_EQ(PaneEvents(50000, 0), 0);
  EXPECT_TRUE(CursorShows("left_ptr"));
}

TEST_F(PageInputTest, TheBoxShowsTheControlsCursor) {
  ASSERT_NO_FATAL_FAILURE(OpenFourPanes());
  // Zoom mode: the panes show a cross; the background between them the arrow.
  ASSERT_EQ(Eval("JSON.parse(send({MainType: 5, SubType: 29, Data: {}})).Code"), "0");
  const POINT pane = Centre(m_cards[1]);
  MoveTo(pane.x, pane.y);
  Settle();
  EXPECT_TRUE(CursorShows("crosshair"));
  MoveTo(m_box.left + 2, m_box.top + 2);  // inside the grid's padding
  Settle();
  EXPECT_TRUE(CursorShows("left_ptr"));
}

// A page that replaced the engine's functions before the control was set up
// (to capture the listeners given to addEventListener and call them with
// made-up events, or to move where real clicks land) cannot steer the
// control: only the engine's own input reaches it, where it really is.
TEST_F(PageInputTest, APageThatReplacesTheEnginesFunctionsCannotForgeInput) {
  ASSERT_NO_FATAL_FAILURE(OpenOwnPage(R"(
  window.captured = [];
  const add = EventTarget.prototype.addEventListener;
  EventTarget.prototype.addEventListener = function (type, fn, options) {
    captured.push({target: this, type: type, fn: fn});
    return add.call(this, type, fn, options);
  };
  window.redirect = null;
  for (const key of ["clientX", "clientY", "pageX", "pageY", "offsetX", "offsetY", "x", "y"]) {
    const real = Object.getOwnPropertyDescriptor(MouseEvent.prototype, key);
    if (!real || !real.get) continue;
    const axis = key.endsWith("Y") || key === "y" ? 1 : 0;
    Object.defineProperty(MouseEvent.prototype, key, {configurable: true,
        get() { return redirect ? redirect[axis] : real.get.call(this); }});
  }
  const realBox = Element.prototype.getBoundingClientRect;
  Element.prototype.getBoundingClientRect = function () {
    return redirect ? new DOMRect(0, 0, 640, 360) : realBox.call(this);
  };
)",
                                      R"(
  function forge(x, y) {
    for (const c of captured) {
      for (const type of ["mousedown", "mouseup", "mousemove", "click", "wheel"]) {
        const fake = {type: type, isTrusted: true, button: 0, buttons: type === "mousedown" ? 1 : 0,
            clientX: x, clientY: y, target: c.target, currentTarget: c.target, deltaY: 0,
            preventDefault() {}, stopPropagation() {}};
        try { (typeof c.fn === "function" ? c.fn : c.fn.handleEvent).call(c.target, fake); } catch (e) {}
      }
    }
    return true;
  }
)"));
  const POINT one = PaneCentre(1);
  const POINT zero = PaneCentre(0);
  ASSERT_EQ(Eval("forge(" + std::to_string(one.x) + ", " + std::to_string(one.y) + ")"), "true");
  // A real click on pane 2 while the page says the mouse is over pane 0.
  ASSERT_EQ(
      Eval("redirect = [" + std::to_string(zero.x) + ", " + std::to_string(zero.y) + "]; true"),
      "true");
  Click(PaneCentre(2));
  ASSERT_TRUE(WaitUntil("kyEvents.some(e => e.MainType === 1 && e.SubType === 50000)"));
  EXPECT_EQ(Eval("JSON.stringify(kyEvents.filter(e => e.MainType === 1 && e.SubType === 50000)"
                 ".map(e => e.Data.Channel))"),
            "\"[2]\"");
}

// A right click on a pane gives its event; the page asks for the pane's
// stream menu, which shows in a window of its own on the display where the
// mouse is; a click on an entry gives the entry's event, a press beside the
// menu dismisses it.
TEST_F(PageInputTest, ThePanesStreamMenuShowsAndItsEntriesArePicked) {
  ASSERT_NO_FATAL_FAILURE(OpenOwnPage("", R"(
  ocx.attachEvent("SendMsgToWeb", (m) => {
    const e = JSON.parse(m);
    if (e.MainType === 1 && e.SubType === 50005) {
      ocx.SendMsgToPlugin(JSON.stringify({MainType: 5, SubType: 50005,
          Data: {Channel: e.Data.Channel, Mainstream: 1, Substream: 1, Mobilestream: 1}}));
    }
  });
)"));
  const POINT at = PaneCentre(3);
  Box menu;
  const auto rightClick = [&] {
    Click(at, 3);
    return WaitFor([&] {
      for (const Shown& w : ControlWindows("KyVideo menu")) {
        if (w.shown) menu = w.box;
      }
      return ShownWindows("KyVideo menu") == 1;
    });
  };
  ASSERT_TRUE(rightClick());
  // The three "All" entries (the pane plays nothing), opened at the mouse.
  EXPECT_EQ(menu.left, at.x);
  EXPECT_EQ(menu.top, at.y);
  EXPECT_GE(menu.right - menu.left, 100);
  EXPECT_EQ(menu.bottom - menu.top, 60);
  const auto countColour = [&](COLORREF colour) {
    const kyplat::Pixels shot = Browser().Snapshot();
    int count = 0;
    for (int y = at.y; y < at.y + 60 && y < shot.height; ++y) {
      for (int x = at.x; x < at.x + 100 && x < shot.width; ++x)
        count += shot.ColorAt(x, y) == colour;
    }
    return count;
  };
  EXPECT_TRUE(WaitFor([&] { return countColour(RGB(105, 105, 105)) > 2000; })) << "the menu";
  // The mouse over "All SubStream" lights it up; a click picks it.
  const POINT sub{at.x + 50, at.y + 30};
  MoveTo(sub.x, sub.y);
  Settle();
  EXPECT_TRUE(WaitFor([&] { return countColour(RGB(0, 45, 98)) > 1000; })) << "lit";
  Click(sub);
  ASSERT_TRUE(WaitUntil("kyEvents.some(e => e.MainType === 1 && e.SubType === 8)"));
  EXPECT_EQ(Eval("JSON.stringify(kyEvents.find(e => e.MainType === 1 && e.SubType === 8).Data)"),
            "\"{\\\"All\\\":1,\\\"Channel\\\":3,\\\"stream\\\":1}\"");
  EXPECT_TRUE(WaitFor([&] { return ControlWindows("KyVideo menu").empty(); }));
  EXPECT_EQ(PaneEvents(50000, 3), 0) << "the menu's click went to the menu only";

  // Opened again and dismissed by a press beside it: no entry's event, and
  // the press reaches no pane.
  ASSERT_TRUE(rightClick());
  Click(PaneCentre(0));
  EXPECT_TRUE(WaitFor([&] { return ControlWindows("KyVideo menu").empty(); }));
  EXPECT_EQ(Eval("kyEvents.filter(e => e.MainType === 1 && e.SubType === 8).length"), "1");
  EXPECT_EQ(PaneEvents(50000, 0), 0);
}

// A page that asks for the panes' stream menus on its own (every 50 ms, no
// click) opens none and takes nothing of the display from other programs,
// nor does a page that asks to lock the pointer in answer to a person's
// click. A person's right click on a pane lets the next request open that
// pane's menu, at the pointer; the menu holds the mouse until a press
// beside it closes it, and the page cannot open it again without a click.
TEST_F(PageInputTest, OnlyAPersonsRightClickOpensTheStreamMenu) {
  ASSERT_NO_FATAL_FAILURE(OpenOwnPage("", R"(
  window.asked = 0;
  setInterval(() => {
    for (let c = 0; c < 4; ++c) {
      ocx.SendMsgToPlugin(JSON.stringify({MainType: 5, SubType: 50005,
          Data: {Channel: c, Mainstream: 1, Substream: 1}}));
    }
    ++asked;
  }, 50);
  document.body.insertAdjacentHTML("beforeend", '<button id="lock" ' +
      'style="position:absolute;left:700px;top:20px;width:90px;height:30px">lock</button>');
  window.lockErrors = 0;
  document.addEventListener("pointerlockerror", () => ++lockErrors);
  document.getElementById("lock").addEventListener("click",
      (e) => e.target.requestPointerLock());
)"));
  const auto askedAtLeast = [&](int more) {
    const int target = std::atoi(Eval("asked").c_str()) + more;
    return WaitUntil("asked >= " + std::to_string(target));
  };
  const auto nothingTaken = [&] {
    return ShownWindows("KyVideo menu") == 0 && m_hand.PointerFree() && m_hand.KeyboardFree();
  };
  ASSERT_TRUE(askedAtLeast(20));
  EXPECT_TRUE(nothingTaken()) << "requests without a click";

  Click(POINT{745, 35});
  ASSERT_TRUE(WaitUntil("lockErrors === 1 || document.pointerLockElement !== null"));
  EXPECT_EQ(Eval("document.pointerLockElement === null"), "true");
  EXPECT_TRUE(nothingTaken()) << "a pointer lock";
  Eval("document.exitPointerLock(); true");

  const POINT at = PaneCentre(3);
  Click(at, 3);
  Box menu;
  // The box and the count from one look: a menu shown between two looks
  // would leave the box unread.
  ASSERT_TRUE(WaitFor([&] {
    int shown = 0;
    for (const Shown& w : ControlWindows("KyVideo menu")) {
      if (w.shown) menu = w.box;
      shown += w.shown;
    }
    return shown == 1;
  }));
  EXPECT_EQ(menu.left, at.x);
  EXPECT_EQ(menu.top, at.y);
  // The menu takes the mouse just after it shows.
  EXPECT_TRUE(WaitFor([&] { return !m_hand.PointerFree(); })) << "the open menu holds the mouse";

  Click(PaneCentre(0));  // beside the menu
  ASSERT_TRUE(WaitFor([&] { return ControlWindows("KyVideo menu").empty(); }));
  ASSERT_TRUE(askedAtLeast(20));
  EXPECT_TRUE(nothingTaken()) << "requests after the menu closed";
  EXPECT_EQ(PaneEvents(50000, 0), 0) << "the press that closed the menu went nowhere else";
}

}  // namespace
