// The bridge's own side of in-process controls, run in every new document
// before the page's scripts, in a script world of its own: the page's script
// can neither reach this closure nor change the functions it uses. The
// script's value is a function that the web process extension calls with its
// binding, `native`, which stays reachable only through this closure.
//
// A control that the page made for an object element (page_api.js) shows in
// windows of its own on the display, over the object's box, and the
// person's mouse reaches them there, not through the page. This script tells
// the extension where each box is in the view, how much of it the page lets
// be seen and, where boxes overlap, which the page paints over which; and
// where elements of the page's top layer (modal dialogs, open popovers, the
// full-screen element) are painted over a box, which cuts its window there.
//
// It looks at the boxes in the page's frames, once the frame's animation
// frame callbacks (the page's own too) ran and the page was laid out: the
// page's animations have been brought to that frame's time, what its
// callbacks move has moved, and nothing has been painted yet. It looks in every frame while anything
// may move a box (the page's changes of its elements, scrolling, the view's
// size, the person's input, animations and transitions that run) and for a
// few frames after the boxes stood still; then it rests. While it rests, an
// observer of each box in sight, whose root is that box's own place, wakes
// it when something else moved the box, changed its size or what clips it
// (a style rule edited by script, say). An idle page costs nothing; a
// frame costs a look at where each box in or near the view is laid out, and
// a whole look at those around which something changed.
//
// Nothing of it may reach the page: every callback is guarded, and it uses
// no observer that reports errors of its own to the page (a resize
// observer's loop error would).
(function (native) {
  "use strict";
  const records = new Map();  // control id -> record
  const ofElement = new WeakMap();  // object element -> its record
  const watched = new WeakSet();  // windows and shadow roots whose changes wake the bridge
  const scopes = new Set();  // documents and shadow roots whose animations keep it awake
  const rootOfHost = new WeakMap();  // shadow host -> its watched shadow root (closed ones too)
  const clipping = new WeakMap();  // element -> records it clips now (scrolled boxes)
  const observers = [];  // of the page's changes, one per watched document or shadow root
  const sentinels = new Map();  // element -> its observer while the bridge rests
  let nearView = null;  // which objects are in or near the view
  let asked = false;  // a frame callback is pending
  let quiet = 0;  // frames since anything moved
  let resting = true;
  // Something changed that may clip or hide any box without moving it (the
  // page's style sheets, the view's size, an edited rule an observer saw):
  // every box is looked at whole in the next frame. Otherwise a box whose
  // place, frames and clipping boxes stayed where they were, with no change
  // of style or animation on it or around it, is taken as it was.
  let shaken = true;
  const touched = new Set();  // elements whose attributes or children changed, this frame
  const animated = new Set();  // elements that animations run on, this frame

  // The page's top layer: modal dialogs, open popovers and full-screen
  // elements, painted over the rest of their document in the order they
  // entered it. Elements that may have entered it are noted as the page
  // opens them (a dialog's open attribute, a popover's toggle, a full
  // screen change), so that a look costs what the top layer holds, not
  // what the page holds.
  const topCandidates = new Set();  // in the order they were seen
  // Elements that entered the top layer (again) since the last look: an
  // element closed and opened again in one turn of the page's script goes
  // above all the others, whatever place it had.
  const entering = new Set();
  let topLayer = [];  // {element, doc, order, full, rect}, the lowest first
  let onTop = new Map();  // element -> its entry of topLayer
  let topOrder = 0;
  let topKey = "";  // where the top layer's elements were painted at the last look

  const kQuietFrames = 3;  // frames looked at after the boxes stood still
  const kNearShare = 0.5;  // around the view, boxes looked at in every frame
  const kNearView = kNearShare * 100 + "%";
  const kSlack = 1e-5;  // of an observer's share seen that counts as no change

  function guarded(fn) {
    return function (...args) {
      try {
        return fn.apply(this, args);
      } catch (e) {
        return undefined;  // nothing of the bridge's reaches the page
      }
    };
  }

  // Something may move a box: look in every frame for a while.
  const wake = guarded(() => {
    quiet = 0;
    if (resting) {
      resting = false;
      for (const observer of sentinels.values()) observer.disconnect();
      sentinels.clear();
    }
    ask();
  });

  // Something changed that may clip or hide any box without moving it.
  const shake = guarded(() => {
    shaken = true;
    wake();
  });

  function ask() {
    if (asked || records.size === 0) return;
    asked = true;
    requestAnimationFrame(beforeLook);
  }

  // The look waits, within the frame, until the page's own animation frame
  // callbacks ran (those that move boxes too) and the page was laid out: a
  // resize observer's first answer about an element comes then, before the
  // frame is painted. It watches the root for that one answer; should none
  // come (a root of no size), the next frame looks.
  let lookAfter = null;
  let looking = false;
  const afterLayout = guarded(() => {
    if (!looking) return;
    looking = false;
    lookAfter.disconnect();  // nothing of it is left to report to the page
    frame();
  });
  const beforeLook = guarded(() => {
    const root = document.documentElement;
    if (!root) {
      frame();
      return;
    }
    if (!lookAfter) lookAfter = new ResizeObserver(afterLayout);
    looking = true;
    lookAfter.observe(root);
    requestAnimationFrame(afterLayout);
  });

  const frame = guarded(() => {
    asked = false;
    turns = new Map();
    let moved = false;
    // An element that entered or left the top layer changes what clips the
    // boxes inside it; one that moved only changes what it cuts.
    const layered = lookAtTopLayer();
    const thorough = shaken || layered === kTopChanged;
    shaken = false;
    try {
      const running = animating();
      const restyled = touched.size > 0;
      for (const record of records.values()) {
        if (!record.live && !record.dirty) continue;
        const whole = thorough || record.dirty || changedAround(record, animated) ||
          changedAround(record, touched);
        record.dirty = false;
        if (place(record, whole)) moved = true;
      }
      touched.clear();
      // Stacking follows z-index and the order of elements.
      if (moved || thorough || restyled) native.placed();
      if (moved || running || layered) quiet = 0;
    } finally {
      if (++quiet <= kQuietFrames) {
        ask();
      } else {
        rest();
      }
    }
  });

  // Animations and transitions that run may move a box in the next frame
  // although none moved in this one; the elements they run on are noted.
  function animating() {
    animated.clear();
    let running = false;
    for (const scope of scopes) {
      if (!scope.isConnected) {
        scopes.delete(scope);
        continue;
      }
      for (const animation of scope.getAnimations()) {
        if (animation.playState !== "running") continue;
        // Those that follow a scrolled box move with the scrolling only.
        const timeline = animation.timeline;
        if (timeline && !(timeline instanceof DocumentTimeline)) continue;
        running = true;
        const target = animation.effect && animation.effect.target;
        if (target) animated.add(target);
      }
    }
    return running;
  }

  // An animation or a change of style or children on the box or around it:
  // it may clip or hide it without moving it.
  function changedAround(record, nodes) {
    if (nodes.size === 0) return false;
    for (const node of record.around) {
      if (nodes.has(node)) return true;
    }
    return false;
  }

  function px(value) {
    return parseFloat(value) || 0;
  }

  function empty(r) {
    return !(r.left < r.right && r.top < r.bottom);
  }

  function intersect(a, b) {
    return {
      left: Math.max(a.left, b.left), top: Math.max(a.top, b.top),
      right: Math.min(a.right, b.right), bottom: Math.min(a.bottom, b.bottom),
    };
  }

  // The element's parent as layout sees it: through slots and shadow roots.
  function layoutParent(node) {
    if (node.assignedSlot) return node.assignedSlot;
    const parent = node.parentNode;
    if (parent && parent.nodeType === 11) return parent.host || null;
    return parent && parent.nodeType === 1 ? parent : null;
  }

  // An element's computed style is live: one object per element serves
  // every later look (making one per look costs more than the look).
  const styles = new WeakMap();
  function styleOf(element) {
    let style = styles.get(element);
    if (!style) {
      style = element.ownerDocument.defaultView.getComputedStyle(element);
      styles.set(element, style);
    }
    return style;
  }

  // How much a transform around the element scales its box: its bounds on
  // the screen against its own layout size.
  function scaleOf(element, r) {
    const width = element.offsetWidth;
    const height = element.offsetHeight;
    return {
      x: width > 0 ? r.width / width : 1,
      y: height > 0 ? r.height / height : 1,
    };
  }

  // The size of the element's border box in its own pixels (0 when a
  // transform scales it to nothing).
  function ownSize(r, s) {
    return { width: s.x > 0 ? r.width / s.x : 0, height: s.y > 0 ? r.height / s.y : 0 };
  }

  // The CSS zoom of each node from `node` up to its document's root: the
  // engine gives an element's boxes, metrics and computed lengths divided by
  // the zoom of its ancestors and its own (the page's zoom level aside).
  function zoomsOf(node) {
    const chain = [];
    for (let n = node; n; n = layoutParent(n)) chain.push(n);
    const zooms = new Map();
    let zoom = 1;
    for (let i = chain.length - 1; i >= 0; --i) {
      const own = parseFloat(styleOf(chain[i]).zoom);
      if (own > 0 && isFinite(own)) zoom *= own;
      zooms.set(chain[i], zoom);
    }
    return zooms;
  }

  // What the engine's client rectangles of a zoomed box lack: it divides the
  // box's place in the document by the zoom but takes the document's whole
  // scroll off after, so a box at zoom z shows (z - 1) times the scroll
  // farther up and left than its rectangle times z says.
  function zoomShift(node, zoom) {
    if (zoom === 1) return { x: 0, y: 0 };
    const view = node.ownerDocument.defaultView;
    return { x: (zoom - 1) * view.scrollX, y: (zoom - 1) * view.scrollY };
  }

  // A rectangle of the element's own pixels (its border box's, from its
  // top left corner) in its viewport's pixels: as a transform scales the
  // box, times the zoom.
  function onView(r, s, zoom, a, shift) {
    return {
      left: (r.left + a.left * s.x) * zoom + shift.x, top: (r.top + a.top * s.y) * zoom + shift.y,
      right: (r.left + a.right * s.x) * zoom + shift.x,
      bottom: (r.top + a.bottom * s.y) * zoom + shift.y,
    };
  }

  // The linear part (turns, scales, skews) of the transforms on a node and
  // around it, as a matrix's a, b, c, d; counted once a frame.
  let turns = new Map();
  const kNoTurn = { a: 1, b: 0, c: 0, d: 1 };

  function ownTurn(style) {
    const parts = [];
    const rotate = style.rotate;
    if (rotate && rotate !== "none") {
      const words = rotate.trim().split(/\s+/);
      const angle = words.pop();
      const axes = { x: "1, 0, 0", y: "0, 1, 0", z: "0, 0, 1" };
      const axis = words.length === 1 ? axes[words[0]] : words.length === 3 ? words.join(", ") : "";
      parts.push(axis ? "rotate3d(" + axis + ", " + angle + ")" : "rotate(" + angle + ")");
    }
    const scale = style.scale;
    if (scale && scale !== "none") {
      const factors = scale.trim().split(/\s+/);
      parts.push(factors.length === 3 ? "scale3d(" + factors.join(", ") + ")"
        : "scale(" + factors.join(", ") + ")");
    }
    const transform = style.transform;
    if (transform && transform !== "none") parts.push(transform);
    if (parts.length === 0) return kNoTurn;
    try {
      const m = new DOMMatrixReadOnly(parts.join(" "));
      return { a: m.a, b: m.b, c: m.c, d: m.d };
    } catch (e) {
      return kNoTurn;  // a transform the matrix does not read
    }
  }

  function turnOf(node) {
    if (!node) return kNoTurn;
    let turn = turns.get(node);
    if (turn) return turn;
    const outer = turnOf(layoutParent(node));
    const own = ownTurn(styleOf(node));
    turn = own === kNoTurn ? outer : {
      a: outer.a * own.a + outer.c * own.b, b: outer.b * own.a + outer.d * own.b,
      c: outer.a * own.c + outer.c * own.d, d: outer.b * own.c + outer.d * own.d,
    };
    turns.set(node, turn);
    return turn;
  }

  function turned(t) {
    const kEpsilon = 1e-6;
    return Math.abs(t.b) > kEpsilon || Math.abs(t.c) > kEpsilon || t.a < 0 || t.d < 0;
  }

  // How a node's own pixels (its border box's, from its top left corner) lie
  // in its viewport's pixels: `map` takes a rectangle of them to the one
  // that bounds it there, through the transforms that turn, flip or scale
  // the node, times the zoom; `size` is the border box in them.
  function placing(node, zoom) {
    const r = node.getBoundingClientRect();
    const shift = zoomShift(node, zoom);
    const t = turnOf(node);
    if (!turned(t)) {
      const s = scaleOf(node, r);
      return { size: ownSize(r, s), map: (a) => onView(r, s, zoom, a, shift) };
    }
    const bounds = (a) => {
      const xs = [a.left, a.right];
      const ys = [a.top, a.bottom];
      const b = { left: Infinity, top: Infinity, right: -Infinity, bottom: -Infinity };
      for (const x of xs) {
        for (const y of ys) {
          const u = t.a * x + t.c * y;
          const v = t.b * x + t.d * y;
          b.left = Math.min(b.left, u);
          b.right = Math.max(b.right, u);
          b.top = Math.min(b.top, v);
          b.bottom = Math.max(b.bottom, v);
        }
      }
      return b;
    };
    const size = { width: node.offsetWidth || 0, height: node.offsetHeight || 0 };
    const whole = bounds({ left: 0, top: 0, right: size.width, bottom: size.height });
    // The engine's bounds are the truth: a transform not read here (of a
    // graphic, say) changes the factors, not where the box lies.
    const fx = whole.right > whole.left ? r.width / (whole.right - whole.left) : 0;
    const fy = whole.bottom > whole.top ? r.height / (whole.bottom - whole.top) : 0;
    return {
      size,
      map: (a) => {
        const b = bounds(a);
        return onView(r, { x: fx, y: fy }, zoom, {
          left: b.left - whole.left, top: b.top - whole.top,
          right: b.right - whole.left, bottom: b.bottom - whole.top,
        }, shift);
      },
    };
  }

  // A filter that leaves nothing of what it is applied to.
  const kClearFilter = /(^|\s)opacity\(\s*(0*\.?0*%?)\s*\)/;

  // Whether the page paints the element's content: laid out, visible, not
  // transparent (its opacity, or a filter's, on it or around it), not in
  // content that the page skips, and not skipping its own (content-visibility:
  // hidden; a replaced element's content is its picture).
  function painted(element) {
    if (element.getClientRects().length === 0) return false;
    if (styleOf(element).contentVisibility === "hidden") return false;
    for (let node = element; node; node = layoutParent(node)) {
      const filter = styleOf(node).filter;
      if (filter && filter !== "none" && kClearFilter.test(filter)) return false;
    }
    if (typeof element.checkVisibility === "function") {
      return element.checkVisibility({
        visibilityProperty: true, opacityProperty: true,
        checkVisibilityCSS: true, checkOpacity: true,  // their older names
      });
    }
    return styleOf(element).visibility === "visible";
  }

  // The element's content box in its viewport's pixels: inside its border
  // and padding, where the control's window goes. Null when the page does
  // not paint it.
  function contentBox(element, zoom) {
    if (!painted(element)) return null;
    const style = styleOf(element);
    const p = placing(element, zoom);
    const left = px(style.borderLeftWidth) + px(style.paddingLeft);
    const top = px(style.borderTopWidth) + px(style.paddingTop);
    const right = p.size.width - px(style.borderRightWidth) - px(style.paddingRight);
    const bottom = p.size.height - px(style.borderBottomWidth) - px(style.paddingBottom);
    if (edgeOn(element, right - left, bottom - top, zoom)) return null;
    return p.map({ left, top, right: Math.max(left, right), bottom: Math.max(top, bottom) });
  }

  // Whether the transforms on the element and around it turn its content
  // box (of that size in its own pixels) so far that the page paints less
  // than a pixel's breadth of it: edge-on to the view (turned a quarter
  // about the vertical or the horizontal axis), its bounds say nothing of
  // what shows.
  function edgeOn(element, width, height, zoom) {
    if (!(width > 0 && height > 0)) return false;
    const t = turnOf(element);
    const across = Math.hypot(t.a, t.b) * width;
    const down = Math.hypot(t.c, t.d) * height;
    const area = Math.abs(t.a * t.d - t.b * t.c) * width * height;
    const longest = Math.max(across, down);
    return longest > 0 && (area / longest) * zoom < 1;
  }

  // ---- clips that are not overflow --------------------------------------

  // The parts of a computed value at the top level, split at `separator`
  // (a space or a comma), whatever its functions hold.
  function splitTop(text, separator) {
    const parts = [];
    let depth = 0;
    let from = 0;
    for (let i = 0; i <= text.length; ++i) {
      const c = text[i];
      if (c === "(") ++depth;
      if (c === ")") --depth;
      const apart = c === separator || (separator === " " && c === "\t");
      if (i === text.length || (depth === 0 && apart)) {
        const part = text.slice(from, i).trim();
        if (part) parts.push(part);
        from = i + 1;
      }
    }
    return parts;
  }

  // A computed length or percentage ("12px", "40%", "calc(100% - 31px)")
  // in pixels, a percentage of `basis`; NaN for what it cannot read.
  function lengthOf(text, basis) {
    let at = 0;
    const space = () => {
      while (text[at] === " ") ++at;
    };
    const unit = () => {
      space();
      const call = /^(calc|min|max|clamp)?\(/.exec(text.slice(at));
      if (call) {
        at += call[0].length;
        const args = [sum()];
        space();
        while (text[at] === ",") {
          ++at;
          args.push(sum());
          space();
        }
        if (text[at++] !== ")") throw new Error("unclosed");
        if (call[1] === "min") return Math.min(...args);
        if (call[1] === "max") return Math.max(...args);
        if (call[1] === "clamp") return Math.max(args[0], Math.min(args[1], args[2]));
        return args[0];
      }
      const number = /^[+-]?(\d+\.?\d*|\.\d+)(e[+-]?\d+)?(px|%)?/i.exec(text.slice(at));
      if (!number) throw new Error("no length");
      at += number[0].length;
      const value = parseFloat(number[0]);
      return number[3] === "%" ? value * basis / 100 : value;
    };
    const product = () => {
      let value = unit();
      for (space(); text[at] === "*" || text[at] === "/"; space()) {
        const times = text[at++] === "*";
        const next = unit();
        value = times ? value * next : value / next;
      }
      return value;
    };
    const sum = () => {
      let value = product();
      for (space(); text[at] === "+" || text[at] === "-"; space()) {
        const plus = text[at++] === "+";
        const next = product();
        value = plus ? value + next : value - next;
      }
      return value;
    };
    try {
      const value = sum();
      space();
      return at === text.length ? value : NaN;
    } catch (e) {
      return NaN;
    }
  }

  function finite(r) {
    return isFinite(r.left) && isFinite(r.top) && isFinite(r.right) && isFinite(r.bottom);
  }

  // The rectangle `clip: rect(top, right, bottom, left)` leaves of a box of
  // that size (auto: the box's edge); null for what it cannot read.
  function clipRect(value, width, height) {
    const inner = /^rect\((.*)\)$/.exec(value.trim());
    if (!inner) return null;
    let edges = splitTop(inner[1], ",");
    if (edges.length !== 4) edges = splitTop(inner[1], " ");
    if (edges.length !== 4) return null;
    const edge = (text, auto) => text === "auto" ? auto : lengthOf(text, 0);
    const r = {
      top: edge(edges[0], 0), right: edge(edges[1], width),
      bottom: edge(edges[2], height), left: edge(edges[3], 0),
    };
    return finite(r) ? r : null;
  }

  // A box of the element's named by a clip path (its border box unless
  // named otherwise), in its own pixels.
  function referenceBox(name, style, width, height) {
    const sides = (prefix, suffix) => [prefix + "Top" + suffix, prefix + "Right" + suffix,
      prefix + "Bottom" + suffix, prefix + "Left" + suffix].map((p) => px(style[p]));
    let inset = [0, 0, 0, 0];
    if (name === "margin-box") {
      inset = sides("margin", "").map((v) => -v);
    } else if (name === "padding-box" || name === "content-box") {
      inset = sides("border", "Width");
      if (name === "content-box") {
        inset = inset.map((v, i) => v + sides("padding", "")[i]);
      }
    }
    return { left: inset[3], top: inset[0], right: width - inset[1], bottom: height - inset[2] };
  }

  // The rectangle that bounds what a clip path leaves of the element, in
  // its own pixels: exact for inset(), rect(), xywh() (the engine gives all
  // three as inset()) and rectangular polygons, the bounds of other
  // polygons; other shapes (circles, ellipses, paths, references) leave
  // their reference box. Null for what it cannot read.
  function clipPathRect(value, style, width, height) {
    let box = referenceBox("border-box", style, width, height);
    let shape = null;
    for (const part of splitTop(value, " ")) {
      if (/^[a-z-]+-box$/.test(part)) {
        box = referenceBox(part, style, width, height);
      } else {
        shape = part;
      }
    }
    const call = shape && /^([a-z-]+)\((.*)\)$/.exec(shape);
    if (!call) return box;
    const w = box.right - box.left;
    const h = box.bottom - box.top;
    let r = null;
    if (call[1] === "inset") {
      const words = splitTop(call[2], " ");
      const round = words.indexOf("round");
      const v = round >= 0 ? words.slice(0, round) : words;
      if (v.length < 1 || v.length > 4) return null;
      const top = lengthOf(v[0], h);
      const right = lengthOf(v[1] || v[0], w);
      const bottom = lengthOf(v[2] || v[0], h);
      const left = lengthOf(v[3] || v[1] || v[0], w);
      r = { left: box.left + left, top: box.top + top, right: box.right - right,
        bottom: box.bottom - bottom };
    } else if (call[1] === "polygon") {
      const points = splitTop(call[2], ",").filter((p) => !/^(nonzero|evenodd)$/.test(p));
      if (points.length === 0) return null;
      r = { left: Infinity, top: Infinity, right: -Infinity, bottom: -Infinity };
      for (const point of points) {
        const xy = splitTop(point, " ");
        const x = box.left + lengthOf(xy[0] || "", w);
        const y = box.top + lengthOf(xy[1] || "", h);
        r = { left: Math.min(r.left, x), top: Math.min(r.top, y), right: Math.max(r.right, x),
          bottom: Math.max(r.bottom, y) };
      }
    } else {
      return box;
    }
    return finite(r) ? r : null;
  }

  // What the node's clip (on a placed box) and clip path leave of
  // `visible`: both clip all that is painted inside the node, placed and
  // fixed boxes too. A node that clips is added to `clippers`.
  function clipsOf(node, style, visible, clippers, zoom) {
    const clip = style.clip;
    const path = style.clipPath || style.webkitClipPath;
    const clipped = !!clip && clip !== "auto" && positionOf(style) !== "static";
    const pathed = !!path && path !== "none";
    if (!clipped && !pathed) return visible;
    const p = placing(node, zoom);
    const { width, height } = p.size;
    for (const part of [clipped ? clipRect(clip, width, height) : null,
      pathed ? clipPathRect(path, style, width, height) : null]) {
      if (part) visible = intersect(visible, p.map(part));
    }
    clippers.push(node);
    return visible;
  }

  function positionOf(style) {
    const position = style.position;
    return position === "fixed" || position === "absolute" ? position : "static";
  }

  function contains(style, pattern) {
    const value = style.contain;
    return !!value && value !== "none" && pattern.test(value);
  }

  // A box that holds fixed boxes inside it as the view holds the others.
  function holdsFixed(style) {
    for (const name of ["transform", "translate", "rotate", "scale", "perspective", "filter",
      "backdropFilter", "webkitBackdropFilter"]) {
      const value = style[name];
      if (value && value !== "none") return true;
    }
    if (contains(style, /layout|paint|strict|content/)) return true;
    const containerType = style.containerType;
    if (containerType && containerType !== "normal") return true;
    return /transform|perspective|filter|translate|rotate|scale|contain/.test(style.willChange);
  }

  // The html and body elements hand their overflow to the view, which
  // clips as the view: they clip nothing themselves.
  function handsOverflowToView(node) {
    const doc = node.ownerDocument;
    if (node === doc.documentElement) return true;
    if (node !== doc.body) return false;
    const root = styleOf(doc.documentElement);
    return root.overflowX === "visible" && root.overflowY === "visible";
  }

  // What of `visible` (in the element's viewport) its own clips and its
  // ancestors let be seen. An ancestor clips it with its overflow (or paint
  // containment) when it contains the element's box: an absolutely placed
  // box escapes the boxes between it and its nearest placed ancestor, a
  // fixed box every box but those that hold fixed ones; with its clip or
  // clip path whatever it contains. An element of the top layer escapes
  // all its ancestors. The boxes that clip it are added to `clippers`, and
  // the element of the top layer it lies in (or null) to `tops`.
  function seenPart(element, visible, clippers, tops, zooms) {
    let mode = positionOf(styleOf(element));
    visible = clipsOf(element, styleOf(element), visible, clippers, zooms.get(element));
    let top = onTop.has(element) ? element : null;
    for (let node = top ? null : layoutParent(element); node; node = layoutParent(node)) {
      const style = styleOf(node);
      if (style.display === "contents") continue;
      const zoom = zooms.get(node) || 1;
      visible = clipsOf(node, style, visible, clippers, zoom);
      const holds = mode === "static" ||
        (mode === "absolute" ? style.position !== "static" || holdsFixed(style) : holdsFixed(style));
      if (holds) {
        mode = positionOf(style);
        const paints = contains(style, /paint|strict|content/);
        const clipsX = paints || style.overflowX !== "visible";
        const clipsY = paints || style.overflowY !== "visible";
        if ((clipsX || clipsY) && !handsOverflowToView(node)) {
          clippers.push(node);
          const inner = placing(node, zoom).map({
            left: node.clientLeft, top: node.clientTop,
            right: node.clientLeft + node.clientWidth, bottom: node.clientTop + node.clientHeight,
          });
          visible = intersect(visible, {
            left: clipsX ? inner.left : -Infinity, top: clipsY ? inner.top : -Infinity,
            right: clipsX ? inner.right : Infinity, bottom: clipsY ? inner.bottom : Infinity,
          });
        }
      }
      if (onTop.has(node)) {
        top = node;
        break;
      }
    }
    tops.push({ doc: element.ownerDocument, top });
    return intersect(visible, viewRect(element.ownerDocument.defaultView));
  }

  // The view of a window, in its own pixels.
  function viewRect(view) {
    const viewport = view.visualViewport;
    return {
      left: 0, top: 0, right: viewport ? viewport.width : view.innerWidth,
      bottom: viewport ? viewport.height : view.innerHeight,
    };
  }

  // How a frame shows its document: in the frame's content box, scaled as
  // the frame is. Null when the frame is not painted.
  function frameMap(frame, zooms) {
    const zoom = zooms.get(frame) || 1;
    const outer = frame && contentBox(frame, zoom);
    if (!outer) return null;
    const style = styleOf(frame);
    const padding = {
      x: px(style.paddingLeft) + px(style.paddingRight),
      y: px(style.paddingTop) + px(style.paddingBottom),
    };
    const innerWidth = zoom * (frame.clientWidth - padding.x);
    const innerHeight = zoom * (frame.clientHeight - padding.y);
    const sx = innerWidth > 0 ? (outer.right - outer.left) / innerWidth : 1;
    const sy = innerHeight > 0 ? (outer.bottom - outer.top) / innerHeight : 1;
    return {
      outer,
      out: (r) => ({
        left: outer.left + r.left * sx, top: outer.top + r.top * sy,
        right: outer.left + r.right * sx, bottom: outer.top + r.bottom * sy,
      }),
    };
  }

  // The record is no longer among the boxes that a node clips.
  function unclip(record) {
    for (const node of record.clippers) {
      const held = clipping.get(node);
      if (!held) continue;
      held.delete(record);
      if (held.size === 0) clipping.delete(node);
    }
    record.clippers = [];
  }

  // The box and its visible part in the top document's view, or null when
  // the page does not paint it. A frame's document shows in the frame's
  // content box, scaled as the frame is.
  function geometry(record) {
    const element = record.element;
    unclip(record);
    const clippers = [];
    const frames = [];
    const around = [];
    const tops = [];
    for (let node = element; node; node = layoutParent(node)) around.push(node);
    record.around = around;
    record.frames = frames;
    record.tops = tops;
    let zooms = zoomsOf(element);
    let box = contentBox(element, zooms.get(element));
    if (!box) return null;
    let visible = seenPart(element, box, clippers, tops, zooms);
    for (let view = element.ownerDocument.defaultView; view !== view.top; view = view.parent) {
      const frame = view.frameElement;
      if (!frame) return null;
      zooms = zoomsOf(frame);
      const map = frameMap(frame, zooms);
      if (!map) return null;
      box = map.out(box);
      visible = seenPart(frame, intersect(map.out(visible), map.outer), clippers, tops, zooms);
      frames.push(frame);
      for (let node = frame; node; node = layoutParent(node)) around.push(node);
    }
    // Only the boxes that clip it now: a scroll of one of them moves it.
    record.clippers = clippers;
    for (const node of clippers) {
      let held = clipping.get(node);
      if (!held) clipping.set(node, held = new Set());
      held.add(record);
    }
    return { box, visible };
  }

  // ---- the top layer ------------------------------------------------------

  function matchesSafely(element, selector) {
    try {
      return element.matches(selector);
    } catch (e) {
      return false;  // a selector the engine does not know
    }
  }

  // A rectangle of a document's view in the top document's view, or null
  // when a frame around it is not painted.
  function onTopView(view, r) {
    for (; view !== view.top; view = view.parent) {
      const frame = view.frameElement;
      const map = frame && frameMap(frame, zoomsOf(frame));
      if (!map) return null;
      r = intersect(map.out(r), map.outer);
    }
    return r;
  }

  // Whether a computed colour is opaque: no alpha below 1 (rgba(), or the
  // part after "/" of the other forms). A colour it cannot read is not.
  function opaqueColour(text) {
    const call = /^([a-z-]+)\((.*)\)$/.exec(text.trim());
    if (!call) return false;
    const slash = call[2].split("/");
    let alpha = slash.length > 1 ? slash[1].trim() : null;
    if (alpha === null && call[1] === "rgba") {
      const parts = call[2].split(",");
      alpha = parts.length === 4 ? parts[3].trim() : null;
    }
    if (alpha === null) return true;
    const value = parseFloat(alpha) / (alpha.endsWith("%") ? 100 : 1);
    return value >= 1;
  }

  const kColour = /(?:rgba?|hsla?|hwb|lab|lch|oklab|oklch|color)\([^()]*\)/g;

  // Whether a gradient paints no pixel that lets the page through: every
  // colour stop opaque.
  function opaqueGradient(text) {
    if (/\b(transparent|currentcolor)\b/i.test(text)) return false;
    const colours = text.match(kColour);
    return !!colours && colours.every(opaqueColour);
  }

  // Pictures of the page's folder judged by their pixels: url -> true when
  // none lets the page through, false otherwise; absent while decoding.
  const opaquePictures = new Map();
  const kLargestJudged = 2048;

  function judgePicture(url) {
    opaquePictures.set(url, undefined);
    const picture = new Image();
    picture.src = url;
    picture.decode().then(guarded(() => {
      const w = Math.min(picture.naturalWidth, kLargestJudged);
      const h = Math.min(picture.naturalHeight, kLargestJudged);
      let opaque = false;
      if (w > 0 && h > 0) {
        const canvas = document.createElement("canvas");
        canvas.width = w;
        canvas.height = h;
        const context = canvas.getContext("2d");
        context.drawImage(picture, 0, 0, w, h);
        const pixels = context.getImageData(0, 0, w, h).data;
        opaque = true;
        for (let i = 3; i < pixels.length && opaque; i += 4) opaque = pixels[i] === 255;
      }
      opaquePictures.set(url, opaque);
      shake();
    }), guarded(() => {
      opaquePictures.set(url, false);  // not a picture, or one of another origin
    }));
  }

  function opaquePicture(url) {
    if (!opaquePictures.has(url)) judgePicture(url);
    return opaquePictures.get(url) === true;
  }

  // Whether one layer of a background covers the whole area it is painted
  // in: along each axis it repeats, or it is as large as the area there (a
  // gradient's own size, 100% or cover) at a percentage or no offset.
  function coversArea(style, i, gradient) {
    const pick = (value) => {
      const layers = splitTop(value || "", ",");
      return layers.length > 0 ? layers[i % layers.length] : "";
    };
    const repeat = pick(style.backgroundRepeat).split(/\s+/);
    const repeatX = repeat[0] === "repeat-y" ? "no-repeat" : repeat[0] === "repeat-x" ? "repeat"
      : repeat[0];
    const repeatY = repeat[0] === "repeat-x" ? "no-repeat" : repeat[0] === "repeat-y" ? "repeat"
      : repeat[1] || repeat[0];
    const size = pick(style.backgroundSize);
    if (size === "cover") return true;
    const sizes = size.split(/\s+/);
    const positions = [pick(style.backgroundPositionX), pick(style.backgroundPositionY)];
    const axis = (repeats, extent, position) => {
      if (repeats === "repeat" || repeats === "round") return true;
      const whole = extent === "100%" || (gradient && (extent === "auto" || extent === undefined));
      return whole && /^(-?[\d.]+%|0px)$/.test(position.trim());
    };
    return axis(repeatX, sizes[0], positions[0]) && axis(repeatY, sizes[1] || sizes[0],
      positions[1]);
  }

  // The computed style of an element's backdrop, live as an element's is.
  const backdrops = new WeakMap();

  // Whether the element's backdrop hides what lies under it, judged from
  // what it paints: fully opaque, and a background layer that covers it
  // with no pixel the page shows through: an opaque colour, a gradient of
  // opaque colours, or a picture of the page's folder without transparent
  // pixels. A tint (the default of dialogs and popovers) lets the page be
  // seen through it.
  function opaqueBackdrop(element) {
    let style = backdrops.get(element);
    if (!style) {
      style = element.ownerDocument.defaultView.getComputedStyle(element, "::backdrop");
      backdrops.set(element, style);
    }
    if (style.display === "none" || style.visibility !== "visible" ||
      !(parseFloat(style.opacity) >= 1)) {
      return false;
    }
    const filter = style.filter;
    if (filter && filter !== "none") return false;
    if (opaqueColour(style.backgroundColor || "")) return true;
    const images = splitTop(style.backgroundImage || "none", ",");
    for (let i = 0; i < images.length; ++i) {
      const image = images[i];
      const url = /^url\(\s*"?([^"]*)"?\s*\)$/.exec(image);
      const gradient = /^(repeating-)?(linear|radial|conic)-gradient\(/.test(image);
      if (gradient ? !opaqueGradient(image) : !(url && opaquePicture(url[1]))) continue;
      if (coversArea(style, i, gradient)) return true;
    }
    return false;
  }

  // Whether the element of the top layer paints its box: its own style only,
  // since it escapes what its ancestors do but for what it inherits.
  function paintsItsBox(element) {
    const style = styleOf(element);
    return style.visibility === "visible" && !(parseFloat(style.opacity) <= 0) &&
      !kClearFilter.test(style.filter || "");
  }

  // Where an element of the top layer is painted over its document, in the
  // top document's view: its border box; the whole view for a full-screen
  // element or one with an opaque backdrop, which hides the rest. Null for
  // one that paints nothing (hidden or transparent while open).
  function topRect(entry) {
    const element = entry.element;
    const view = element.ownerDocument.defaultView;
    if (entry.full || opaqueBackdrop(element)) return onTopView(view, viewRect(view));
    if (!paintsItsBox(element)) return null;
    const p = placing(element, zoomsOf(element).get(element));
    return onTopView(view, p.map({ left: 0, top: 0, right: p.size.width, bottom: p.size.height }));
  }

  const kTopMoved = 1;
  const kTopChanged = 2;

  // A shadow tree the bridge can look into: an open one, or one watched
  // for an object inside it.
  function shadowOf(element) {
    return element.shadowRoot || rootOfHost.get(element) || null;
  }

  // Whether the element is a shadow host that only stands for the element
  // full screen in its tree: the document names the host, and the host
  // matches :fullscreen with it, but the page paints only that element as
  // full screen.
  function holdsFullscreen(element) {
    const root = shadowOf(element);
    return !!root && !!root.fullscreenElement;
  }

  // The element full screen in a scope, looked for down the shadow trees
  // it names.
  function fullscreenIn(scope) {
    let full = scope.fullscreenElement;
    for (let root = full && shadowOf(full); root && root.fullscreenElement;
      root = shadowOf(full)) {
      full = root.fullscreenElement;
    }
    return full;
  }

  // Which elements are in the top layer now and where they are painted:
  // 0 as at the last look, kTopMoved when only where they are painted
  // changed, kTopChanged when elements entered or left it.
  function lookAtTopLayer() {
    for (const scope of scopes) {
      const full = fullscreenIn(scope);
      if (full) topCandidates.add(full);
    }
    if (topCandidates.size === 0 && topLayer.length === 0) return 0;
    const now = [];
    for (const element of topCandidates) {
      const full = element.isConnected && matchesSafely(element, ":fullscreen") &&
        !holdsFullscreen(element);
      if (!full && !(element.isConnected && (matchesSafely(element, ":modal") ||
        matchesSafely(element, ":popover-open")))) {
        topCandidates.delete(element);
        continue;
      }
      const entry = (!entering.has(element) && onTop.get(element)) ||
        { element, order: ++topOrder };
      entry.doc = element.ownerDocument;
      entry.full = full;
      now.push(entry);
    }
    entering.clear();
    now.sort((a, b) => a.order - b.order);
    const changed = now.length !== topLayer.length || now.some((entry, i) => entry !== topLayer[i]);
    topLayer = now;
    onTop = new Map(now.map((entry) => [entry.element, entry]));
    let key = "";
    for (const entry of now) {
      try {
        entry.rect = topRect(entry);
      } catch (e) {
        entry.rect = null;  // a frame around it that is not the page's
      }
      const r = entry.rect;
      key += (r ? [r.left, r.top, r.right, r.bottom].join(",") : "-") + ";";
    }
    const moved = key !== topKey;
    topKey = key;
    return changed ? kTopChanged : moved ? kTopMoved : 0;
  }

  // What elements of the top layer painted above the box cover of its
  // visible part, in the top document's view, as numbers: those of each
  // document around it that entered the top layer after the one it lies in.
  function cutsOf(record, visible) {
    const cuts = [];
    if (topLayer.length === 0 || empty(visible)) return cuts;
    for (const level of record.tops) {
      const under = level.top && onTop.get(level.top);
      const above = under ? under.order : 0;
      for (const entry of topLayer) {
        if (entry.doc !== level.doc || entry.order <= above || !entry.rect) continue;
        const cut = intersect(entry.rect, visible);
        if (!empty(cut)) cuts.push(cut.left, cut.top, cut.right, cut.bottom);
      }
    }
    return cuts;
  }

  // Where the box, the frames around it and the boxes that clip it are laid
  // out, as numbers.
  function layoutOf(record) {
    const out = [];
    for (const node of [record.element].concat(record.frames, record.clippers)) {
      const r = node.getBoundingClientRect();
      out.push(r.left, r.top, r.width, r.height);
    }
    return out;
  }

  function same(a, b) {
    if (!a || a.length !== b.length) return false;
    for (let i = 0; i < a.length; ++i) {
      if (a[i] !== b[i]) return false;
    }
    return true;
  }

  // Tells the extension where the box is now and what the top layer cuts
  // of it; false when that is as it was. Unless looked at whole, a box laid
  // out where it was, in frames and clipping boxes laid out where they
  // were, is taken as it was.
  function place(record, whole) {
    const element = record.element;
    let g = null;
    try {
      if (element.isConnected && element.ownerDocument === document) {
        if (!whole && record.layout && same(record.layout, layoutOf(record))) {
          g = record.geometry;
        } else {
          watchAround(element);
          g = geometry(record);
          record.layout = g ? layoutOf(record) : null;
        }
      }
    } catch (e) {
      g = null;  // a frame around this one that is not the page's
    }
    if (!g) record.layout = null;
    record.geometry = g;
    // Boxes in or near the view are looked at in every frame; the others
    // when the observer of the view sees them come near.
    record.live = record.near || (!!g && !empty(g.visible));
    const args = g ? [true, g.box.left, g.box.top, g.box.right, g.box.bottom,
      g.visible.left, g.visible.top, g.visible.right, g.visible.bottom,
      ...cutsOf(record, g.visible)] : [false];
    const key = args.join(",");
    if (key === record.key) return false;
    record.key = key;
    native.place(record.id, ...args);
    return true;
  }

  // ---- what wakes the bridge --------------------------------------------

  // The person's input may change state rules (:hover, :focus): boxes it
  // moves are seen moving. Scrolling, loads and the view's size may move
  // or clip any box.
  const kInputEvents = [
    "pointerdown", "pointerup", "pointermove", "pointerover", "pointerout", "pointerleave",
    "mousedown", "mouseup", "mousemove", "mouseover", "mouseout",
    "keydown", "keyup", "focusin", "focusout", "input", "change",
  ];
  const kShakingEvents = [
    "scroll", "resize", "load", "error", "hashchange", "popstate", "fullscreenchange",
    "webkitfullscreenchange", "beforetoggle", "toggle",
    "animationstart", "animationend", "animationcancel",
    "transitionrun", "transitionend", "transitioncancel",
  ];

  // Events of elements that enter or leave the top layer.
  const kTopEvents = ["fullscreenchange", "webkitfullscreenchange", "beforetoggle", "toggle"];

  const onEvent = guarded((event) => {
    if (kTopEvents.includes(event.type) && records.size > 0) {
      const target = event.composedPath()[0] || event.target;
      if (target && target.nodeType === 1) {
        // A popover that opens, or an element going full screen, enters it
        // anew (one leaving full screen is dropped at the next look).
        if (event.type === "toggle" || event.newState === "closed") {
          topCandidates.add(target);
        } else {
          enter(target);
        }
      }
    }
    if (event.type === "scroll") {
      // A scrolled box moves the boxes it clips, in or out of sight.
      const target = event.target;
      const held = target && target.nodeType === 1 && clipping.get(target);
      if (held) {
        for (const record of held) record.dirty = true;
      }
      if (target && target.nodeType === 9 && jumped(target.defaultView)) {
        for (const record of records.values()) record.dirty = true;
      }
      wake();
    } else if (kInputEvents.includes(event.type)) {
      wake();
    } else {
      shake();
    }
  });
  const kListening = { capture: true, passive: true };

  function isStyleSheet(node) {
    return node.nodeType === 1 && (node.localName === "style" || node.localName === "link");
  }

  // Changes of the page's elements: those of style sheets may clip or hide
  // any box; the others concern the boxes in or under the elements changed
  // (and move others, which is seen).
  const onMutations = guarded((mutations) => {
    if (records.size === 0) return;
    for (const m of mutations) {
      let target = m.target;
      if (m.type === "childList") {
        childIndexes.delete(target);
        const root = target.getRootNode();
        if (target.shadowRoot || root.host) slotIndexes = new WeakMap();
      } else if (m.type === "attributes") {
        if (m.attributeName === "slot" || target.localName === "slot") slotIndexes = new WeakMap();
        // A dialog shown modal gets its open attribute.
        if (m.attributeName === "open" && target.localName === "dialog" && m.oldValue === null) {
          enter(target);
        }
      }
      if (target.nodeType !== 1) target = target.parentNode;
      if (!target) continue;
      if (isStyleSheet(target)) shaken = true;
      for (const list of [m.addedNodes, m.removedNodes]) {
        for (const node of list) {
          if (isStyleSheet(node)) shaken = true;
        }
      }
      touched.add(target);
    }
    wake();
  });
  const kMutations = {
    subtree: true, childList: true, attributes: true, attributeOldValue: true, characterData: true,
  };

  // The element may have entered the top layer just now, above the others.
  function enter(element) {
    topCandidates.delete(element);
    topCandidates.add(element);
    entering.add(element);
  }

  // Whatever may move a box from a window: changes of its document's
  // elements, styles and classes, scrolling, the view's size, input that
  // changes state rules (:hover, :focus), animations, loads.
  function observe(node) {
    const observer = new MutationObserver(onMutations);
    observer.observe(node, kMutations);
    observers.push(observer);
  }

  // The changes the observers hold but have not handed over yet.
  function takeMutations() {
    for (const observer of observers) {
      const mutations = observer.takeRecords();
      if (mutations.length > 0) onMutations(mutations);
    }
  }

  function watch(view) {
    if (watched.has(view)) return;
    watched.add(view);
    observe(view.document);
    for (const type of kInputEvents.concat(kShakingEvents)) {
      view.addEventListener(type, onEvent, kListening);
    }
    if (view.visualViewport) {
      view.visualViewport.addEventListener("resize", shake, kListening);
      view.visualViewport.addEventListener("scroll", shake, kListening);
    }
    if (view.document.fonts) view.document.fonts.addEventListener("loadingdone", shake);
    scopes.add(view.document);
    findTopLayer(view.document);
  }

  // What the page put in the top layer while the bridge did not watch (a
  // look at the whole document or shadow tree, once).
  function findTopLayer(scope) {
    for (const selector of ["dialog[open]", ":popover-open", ":fullscreen"]) {
      try {
        for (const element of scope.querySelectorAll(selector)) topCandidates.add(element);
      } catch (e) {
        // a selector the engine does not know
      }
    }
  }

  // Changes, scrolling and animations inside a shadow tree stay in it.
  function watchRoot(root) {
    if (watched.has(root)) return;
    watched.add(root);
    rootOfHost.set(root.host, root);
    observe(root);
    for (const type of ["scroll", "animationstart", "transitionrun", "load"].concat(kTopEvents)) {
      root.addEventListener(type, onEvent, kListening);
    }
    scopes.add(root);
  }

  // The shadow trees the element is laid out in (also those it is slotted
  // into) and the windows of the frames around it.
  function watchAround(element) {
    for (let node = element; node; node = layoutParent(node)) {
      const root = node.getRootNode();
      if (root !== node.ownerDocument && root.host) watchRoot(root);
    }
    for (let view = element.ownerDocument.defaultView; ; view = view.parent) {
      try {
        watch(view);
        if (view !== view.top) watchAround(view.frameElement);
      } catch (e) {
        break;  // a frame around this one that is not the page's
      }
      if (view === view.top) break;
    }
  }

  // Whether a document's view scrolled farther since its last scroll event
  // than the margin of the observer of boxes near the view reaches: a box
  // that it did not see near may show now. Scroll events come at most once
  // a frame, after which the observer looked.
  const scrolledTo = new WeakMap();  // window -> where its last scroll event found it
  function jumped(view) {
    if (!view) return false;
    const last = scrolledTo.get(view);
    const now = { x: view.scrollX, y: view.scrollY };
    scrolledTo.set(view, now);
    return !last || Math.abs(now.x - last.x) >= view.innerWidth * kNearShare ||
      Math.abs(now.y - last.y) >= view.innerHeight * kNearShare;
  }

  const onNearView = guarded((entries) => {
    for (const entry of entries) {
      const record = ofElement.get(entry.target);
      if (!record || record.near === entry.isIntersecting) continue;
      record.near = entry.isIntersecting;
      record.dirty = true;
    }
    wake();
  });

  // ---- resting ------------------------------------------------------------

  // The size of the view of a document: what an observer whose root is the
  // document measures against.
  function viewSize(doc) {
    const root = doc.compatMode === "BackCompat" && doc.body ? doc.body : doc.documentElement;
    return { width: root.clientWidth, height: root.clientHeight };
  }

  // Watches the element's box while the bridge rests: the observer's root is
  // the box itself, a pixel inside its edges (the engine takes whole pixels
  // for the root's margins), so the share of the box the observer sees
  // changes when the box moves, grows or shrinks by more than that, or when
  // what clips it changes. Its first answer tells whether the root and the
  // share are as reckoned (a box partly clipped shows less of itself, a view
  // may be narrower by a scroll bar); if not, it is set again from what it
  // measured, at most twice.
  function arm(element, fix) {
    if (sentinels.has(element)) return;
    const doc = element.ownerDocument;
    const r = element.getBoundingClientRect();
    const want = {
      left: Math.ceil(r.left) + 1, top: Math.ceil(r.top) + 1,
      right: Math.floor(r.right) - 1, bottom: Math.floor(r.bottom) - 1,
    };
    if (want.right - want.left < 1 || want.bottom - want.top < 1) return;  // too small
    const size = fix ? fix.size : viewSize(doc);
    const expected = fix && fix.share !== undefined ? fix.share
      : ((want.right - want.left) * (want.bottom - want.top)) / (r.width * r.height);
    const tries = fix ? fix.tries : 0;
    let first = true;
    const observer = new IntersectionObserver(guarded((entries) => {
      const entry = entries[entries.length - 1];
      if (first) {
        first = false;
        const now = element.getBoundingClientRect();
        if (now.left === r.left && now.top === r.top && now.width === r.width &&
          now.height === r.height) {
          const root = entry.rootBounds;
          const dx = root ? want.right - root.right : 0;
          const dy = root ? want.bottom - root.bottom : 0;
          const rootOff = Math.abs(dx) > 0.01 || Math.abs(dy) > 0.01;
          const shareOff = Math.abs(entry.intersectionRatio - expected) > expected * kSlack;
          if ((rootOff || shareOff) && tries < 2 && sentinels.get(element) === observer) {
            observer.disconnect();
            sentinels.delete(element);
            arm(element, {
              size: { width: size.width + dx, height: size.height + dy },
              share: rootOff ? undefined : entry.intersectionRatio,
              tries: tries + 1,
            });
          }
          return;
        }
      }
      shake();
    }), {
      root: doc,
      rootMargin: [want.top, size.width - want.right, size.height - want.bottom, want.left]
        .map((v) => -v + "px").join(" "),
      threshold: [Math.max(0, expected * (1 - kSlack)), Math.min(1, expected * (1 + kSlack))],
    });
    observer.observe(element);
    sentinels.set(element, observer);
  }

  function rest() {
    resting = true;
    // What moves an element of the top layer moves what it cuts.
    for (const entry of topLayer) arm(entry.element);
    for (const record of records.values()) {
      if (!record.live) continue;
      const element = record.element;
      arm(element);
      try {
        for (let view = element.ownerDocument.defaultView; view !== view.top; view = view.parent) {
          if (view.frameElement) arm(view.frameElement);
        }
      } catch (e) {
        // a frame around this one that is not the page's
      }
    }
  }

  // ---- painting order -----------------------------------------------------

  // A box that gets a stacking context of its own, in which its descendants
  // are painted apart from the rest of the page.
  function stacksItsOwn(style, parentStyle) {
    const position = style.position;
    if (position === "fixed" || position === "sticky") return true;
    if (style.zIndex !== "auto" &&
      (position !== "static" || (parentStyle && /flex|grid/.test(parentStyle.display)))) {
      return true;
    }
    if (parseFloat(style.opacity) < 1) return true;
    for (const name of ["transform", "translate", "rotate", "scale", "perspective", "filter",
      "backdropFilter", "webkitBackdropFilter", "clipPath", "webkitClipPath", "maskImage",
      "webkitMaskImage"]) {
      const value = style[name];
      if (value && value !== "none") return true;
    }
    if (style.mixBlendMode && style.mixBlendMode !== "normal") return true;
    if (style.isolation === "isolate") return true;
    if (contains(style, /layout|paint|strict|content/)) return true;
    if (style.containerType && style.containerType !== "normal") return true;
    return /transform|opacity|filter|perspective|translate|rotate|scale|isolation|mix-blend-mode|clip-path|mask|contain|position/
      .test(style.willChange);
  }

  // Where the node paints among the others of its stacking context: the
  // layer (0 below the flow with its negative z-index, 1 blocks, 2 floats,
  // 3 inline boxes, 4 placed boxes and stacking contexts of z-index 0, 5
  // above with its positive z-index, 9 the top layer) and the z-index (in
  // the top layer, the order elements entered it); null for a block of the
  // flow, which paints with what holds it.
  function paintLevel(node, style, parentStyle, own) {
    const entry = onTop.get(node);
    if (entry) return [9, entry.order];
    const z = parseInt(style.zIndex, 10) || 0;
    if (stacksItsOwn(style, parentStyle)) return z < 0 ? [0, z] : z > 0 ? [5, z] : [4, 0];
    if (style.position !== "static") return [4, 0];
    if (style.float !== "none") return [2, 0];
    if (style.display.startsWith("inline")) return [3, 0];
    return own ? [1, 0] : null;
  }

  // The place of each node among its parent's children (or among a slot's
  // assigned nodes), counted once for all of them until they change: a look
  // costs the same however many siblings a box has.
  let childIndexes = new WeakMap();  // parent node -> Map child -> index
  let slotIndexes = new WeakMap();  // slot -> Map assigned node -> index
  function indexIn(node, parent) {
    const slotted = node.assignedSlot === parent;
    const cache = slotted ? slotIndexes : childIndexes;
    const container = slotted ? parent : node.parentNode;
    let indexes = cache.get(container);
    if (!indexes) {
      indexes = new Map();
      const list = slotted ? parent.assignedNodes() : container.childNodes;
      for (let i = 0; i < list.length; ++i) indexes.set(list[i], i);
      cache.set(container, indexes);
    }
    return indexes.get(node) || 0;
  }

  // The node's place in its document's layout tree: the index of each of its
  // ancestors among their siblings, from the top.
  function treePath(node, key) {
    const path = [];
    for (let n = node, parent = layoutParent(n); parent; n = parent, parent = layoutParent(n)) {
      path.push(indexIn(n, parent));
    }
    for (let i = path.length - 1; i >= 0; --i) key.push(path[i]);
  }

  // The steps of the element's painting in its own document: one for each
  // box around it that paints as a unit (stacking contexts, placed boxes,
  // floats, inline blocks) and one for itself, the outermost first; each is
  // its layer, its z-index and its tree path, ended by -1 (so that an
  // ancestor's path comes before its descendants'). An element of the top
  // layer paints apart from its ancestors.
  function paintSteps(element, key) {
    const items = [];
    for (let node = element; node; node = layoutParent(node)) {
      if (node === node.ownerDocument.documentElement) break;
      const parent = layoutParent(node);
      const level = paintLevel(node, styleOf(node), parent ? styleOf(parent) : null,
        node === element);
      if (level) items.push([node, level]);
      if (onTop.has(node)) break;
    }
    for (let i = items.length - 1; i >= 0; --i) {
      const [node, level] = items[i];
      key.push(level[0], level[1]);
      treePath(node, key);
      key.push(-1);
    }
  }

  // Where the element's box comes in the page's painting: the steps of the
  // frames around it in their documents, then its own. Keys compare number
  // by number; the greater paints over the lesser.
  function paintKey(element) {
    const chain = [element];
    try {
      for (let view = element.ownerDocument.defaultView; view !== view.top; view = view.parent) {
        chain.unshift(view.frameElement);
      }
    } catch (e) {
      // a frame around this one that is not the page's
    }
    const key = [];
    for (const node of chain) {
      if (node) paintSteps(node, key);
    }
    return key;
  }

  const paintKeys = guarded((ids) => {
    // Children's places are counted from changes the observers hold too.
    takeMutations();
    const keys = [];
    for (const id of ids) {
      const record = records.get(id);
      let key = [];
      try {
        if (record) key = paintKey(record.element);
      } catch (e) {
        key = [];
      }
      keys.push(key);
    }
    return keys;
  });

  // ---- the extension's calls --------------------------------------------

  // The page made the control of an object element: its windows follow the
  // object's box from now on.
  const embed = guarded((id, element) => {
    if (records.size === 0) {
      for (const scope of scopes) findTopLayer(scope);
    }
    const record = {
      id, element, key: null, live: true, near: true, dirty: true, layout: null, geometry: null,
      around: [], frames: [], clippers: [], tops: [],
    };
    records.set(id, record);
    ofElement.set(element, record);
    watchAround(element);
    // Near its own document's view: the boxes of a frame's document that
    // its frame clips come near as that document or a frame around it
    // scrolls them into sight.
    if (!nearView) {
      nearView = new IntersectionObserver(onNearView, { root: document, rootMargin: kNearView });
    }
    nearView.observe(element);
    wake();
  });

  // The control was released.
  const unembed = guarded((id) => {
    const record = records.get(id);
    if (!record) return;
    records.delete(id);
    const element = record.element;
    if (ofElement.get(element) === record) ofElement.delete(element);
    if (nearView) nearView.unobserve(element);
    unclip(record);
    const sentinel = sentinels.get(element);
    if (sentinel) {
      sentinel.disconnect();
      sentinels.delete(element);
    }
  });

  // ---- keys in a frame's full screen -----------------------------------------

  // An element of a frame's document that goes full screen takes the keys,
  // as the person sees nothing else: the engine leaves the focus where it
  // was, in a document that lets no keys through while it is full screen
  // for another's element, so keys reached neither until a click.
  const focusFullScreen = guarded(() => {
    const full = document.fullscreenElement;
    if (!full || window === window.top || document.hasFocus()) return;
    const inner = full.contentDocument;
    if (inner && inner.fullscreenElement) return;  // that frame's document takes them
    window.focus();
  });
  document.addEventListener("fullscreenchange", focusFullScreen, kListening);

  native.setCallbacks(embed, unembed, paintKeys, shake);
})
