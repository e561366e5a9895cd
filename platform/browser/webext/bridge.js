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
// be seen and, where boxes overlap, which the page paints over which.
//
// It looks at the boxes in the page's frames, in an animation frame
// callback: the page's animations have been brought to that frame's time,
// and nothing has been painted yet. It looks in every frame while anything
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
  const clipping = new WeakMap();  // element -> records it clips (scrolled boxes)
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

  const kQuietFrames = 3;  // frames looked at after the boxes stood still
  const kNearView = "50%";  // around the view, boxes looked at in every frame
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
    requestAnimationFrame(frame);
  }

  const frame = guarded(() => {
    asked = false;
    let moved = false;
    const thorough = shaken;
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
      if (moved || running) quiet = 0;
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

  // The element's content box in its viewport's pixels: inside its border
  // and padding, where the control's window goes. Null when it is not laid
  // out or not visible.
  function contentBox(element) {
    if (element.getClientRects().length === 0) return null;
    const style = styleOf(element);
    if (style.visibility !== "visible") return null;
    const r = element.getBoundingClientRect();
    const s = scaleOf(element, r);
    const left = r.left + (px(style.borderLeftWidth) + px(style.paddingLeft)) * s.x;
    const top = r.top + (px(style.borderTopWidth) + px(style.paddingTop)) * s.y;
    const right = r.right - (px(style.borderRightWidth) + px(style.paddingRight)) * s.x;
    const bottom = r.bottom - (px(style.borderBottomWidth) + px(style.paddingBottom)) * s.y;
    return { left, top, right: Math.max(left, right), bottom: Math.max(top, bottom) };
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

  // What of `visible` (in the element's viewport) its ancestors let be
  // seen. An ancestor clips it when its overflow (or paint containment)
  // clips and it contains the element's box: an absolutely placed box
  // escapes the boxes between it and its nearest placed ancestor, a fixed
  // box every box but those that hold fixed ones. The boxes that clip it
  // are added to `clippers`.
  function seenPart(element, visible, clippers) {
    let mode = positionOf(styleOf(element));
    for (let node = layoutParent(element); node; node = layoutParent(node)) {
      const style = styleOf(node);
      if (style.display === "contents") continue;
      const holds = mode === "static" ||
        (mode === "absolute" ? style.position !== "static" || holdsFixed(style) : holdsFixed(style));
      if (!holds) continue;
      mode = positionOf(style);
      if (handsOverflowToView(node)) continue;
      const painted = contains(style, /paint|strict|content/);
      const clipsX = painted || style.overflowX !== "visible";
      const clipsY = painted || style.overflowY !== "visible";
      if (!clipsX && !clipsY) continue;
      clippers.push(node);
      const r = node.getBoundingClientRect();
      const s = scaleOf(node, r);
      const left = r.left + node.clientLeft * s.x;
      const top = r.top + node.clientTop * s.y;
      visible = intersect(visible, {
        left: clipsX ? left : -Infinity, top: clipsY ? top : -Infinity,
        right: clipsX ? left + node.clientWidth * s.x : Infinity,
        bottom: clipsY ? top + node.clientHeight * s.y : Infinity,
      });
    }
    const view = element.ownerDocument.defaultView;
    const viewport = view.visualViewport;
    const width = viewport ? viewport.width : view.innerWidth;
    const height = viewport ? viewport.height : view.innerHeight;
    return intersect(visible, { left: 0, top: 0, right: width, bottom: height });
  }

  // The box and its visible part in the top document's view, or null when
  // it is not laid out. A frame's document shows in the frame's content box,
  // scaled as the frame is.
  function geometry(record) {
    const element = record.element;
    const clippers = [];
    const frames = [];
    const around = [];
    for (let node = element; node; node = layoutParent(node)) around.push(node);
    record.around = around;
    record.frames = frames;
    record.clippers = clippers;
    let box = contentBox(element);
    if (!box) return null;
    let visible = seenPart(element, box, clippers);
    for (let view = element.ownerDocument.defaultView; view !== view.top; view = view.parent) {
      const frame = view.frameElement;
      const outer = frame && contentBox(frame);
      if (!outer) return null;
      const style = styleOf(frame);
      const innerWidth = frame.clientWidth - px(style.paddingLeft) - px(style.paddingRight);
      const innerHeight = frame.clientHeight - px(style.paddingTop) - px(style.paddingBottom);
      const sx = innerWidth > 0 ? (outer.right - outer.left) / innerWidth : 1;
      const sy = innerHeight > 0 ? (outer.bottom - outer.top) / innerHeight : 1;
      const out = (r) => ({
        left: outer.left + r.left * sx, top: outer.top + r.top * sy,
        right: outer.left + r.right * sx, bottom: outer.top + r.bottom * sy,
      });
      box = out(box);
      visible = seenPart(frame, intersect(out(visible), outer), clippers);
      frames.push(frame);
      for (let node = frame; node; node = layoutParent(node)) around.push(node);
    }
    for (const node of clippers) {
      let held = clipping.get(node);
      if (!held) clipping.set(node, held = new Set());
      held.add(record);
    }
    return { box, visible };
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

  // Tells the extension where the box is now; false when that is where it
  // was. Unless looked at whole, a box laid out where it was, in frames and
  // clipping boxes laid out where they were, is taken as it was.
  function place(record, whole) {
    const element = record.element;
    let g = null;
    try {
      if (element.isConnected && element.ownerDocument === document) {
        if (!whole && record.layout && same(record.layout, layoutOf(record))) return false;
        watchAround(element);
        g = geometry(record);
        record.layout = g ? layoutOf(record) : null;
      }
    } catch (e) {
      g = null;  // a frame around this one that is not the page's
    }
    if (!g) record.layout = null;
    // Boxes in or near the view are looked at in every frame; the others
    // when the observer of the view sees them come near.
    record.live = record.near || (!!g && !empty(g.visible));
    const args = g ? [true, g.box.left, g.box.top, g.box.right, g.box.bottom,
      g.visible.left, g.visible.top, g.visible.right, g.visible.bottom] : [false];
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
    "scroll", "resize", "load", "error", "hashchange", "popstate", "fullscreenchange", "toggle",
    "animationstart", "animationend", "animationcancel",
    "transitionrun", "transitionend", "transitioncancel",
  ];

  const onEvent = guarded((event) => {
    if (event.type === "scroll") {
      // A scrolled box moves the boxes it clips, in or out of sight.
      const target = event.target;
      const held = target && target.nodeType === 1 && clipping.get(target);
      if (held) {
        for (const record of held) record.dirty = true;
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
  const kMutations = { subtree: true, childList: true, attributes: true, characterData: true };

  // Whatever may move a box from a window: changes of its document's
  // elements, styles and classes, scrolling, the view's size, input that
  // changes state rules (:hover, :focus), animations, loads.
  function watch(view) {
    if (watched.has(view)) return;
    watched.add(view);
    new MutationObserver(onMutations).observe(view.document, kMutations);
    for (const type of kInputEvents.concat(kShakingEvents)) {
      view.addEventListener(type, onEvent, kListening);
    }
    if (view.visualViewport) {
      view.visualViewport.addEventListener("resize", shake, kListening);
      view.visualViewport.addEventListener("scroll", shake, kListening);
    }
    if (view.document.fonts) view.document.fonts.addEventListener("loadingdone", shake);
    scopes.add(view.document);
  }

  // Changes, scrolling and animations inside a shadow tree stay in it.
  function watchRoot(root) {
    if (watched.has(root)) return;
    watched.add(root);
    new MutationObserver(onMutations).observe(root, kMutations);
    for (const type of ["scroll", "animationstart", "transitionrun", "load"]) {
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

  function inTopLayer(node) {
    try {
      return node.matches(":modal") || node.matches(":popover-open");
    } catch (e) {
      return false;
    }
  }

  // Where the node paints among the others of its stacking context: the
  // layer (0 below the flow with its negative z-index, 1 blocks, 2 floats,
  // 3 inline boxes, 4 placed boxes and stacking contexts of z-index 0, 5
  // above with its positive z-index, 9 the top layer) and the z-index; null
  // for a block of the flow, which paints with what holds it.
  function paintLevel(node, style, parentStyle, own) {
    if (inTopLayer(node)) return [9, 0];
    const z = parseInt(style.zIndex, 10) || 0;
    if (stacksItsOwn(style, parentStyle)) return z < 0 ? [0, z] : z > 0 ? [5, z] : [4, 0];
    if (style.position !== "static") return [4, 0];
    if (style.float !== "none") return [2, 0];
    if (style.display.startsWith("inline")) return [3, 0];
    return own ? [1, 0] : null;
  }

  // The node's place in its document's layout tree: the index of each of its
  // ancestors among their siblings, from the top.
  function treePath(node, key) {
    const path = [];
    for (let n = node, parent = layoutParent(n); parent; n = parent, parent = layoutParent(n)) {
      let index = 0;
      if (n.assignedSlot === parent) {
        index = parent.assignedNodes().indexOf(n);
      } else {
        for (let sibling = n.previousSibling; sibling; sibling = sibling.previousSibling) ++index;
      }
      path.push(index);
    }
    for (let i = path.length - 1; i >= 0; --i) key.push(path[i]);
  }

  // The steps of the element's painting in its own document: one for each
  // box around it that paints as a unit (stacking contexts, placed boxes,
  // floats, inline blocks) and one for itself, the outermost first; each is
  // its layer, its z-index and its tree path, ended by -1 (so that an
  // ancestor's path comes before its descendants').
  function paintSteps(element, key) {
    const items = [];
    for (let node = element; node; node = layoutParent(node)) {
      if (node === node.ownerDocument.documentElement) break;
      const parent = layoutParent(node);
      const level = paintLevel(node, styleOf(node), parent ? styleOf(parent) : null,
        node === element);
      if (level) items.push([node, level]);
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
    const record = {
      id, element, key: null, live: true, near: true, dirty: true, layout: null,
      around: [], frames: [], clippers: [],
    };
    records.set(id, record);
    ofElement.set(element, record);
    watchAround(element);
    if (!nearView) nearView = new IntersectionObserver(onNearView, { rootMargin: kNearView });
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
    for (const node of record.clippers) {
      const held = clipping.get(node);
      if (held) held.delete(record);
    }
    const sentinel = sentinels.get(element);
    if (sentinel) {
      sentinel.disconnect();
      sentinels.delete(element);
    }
  });

  native.setCallbacks(embed, unembed, paintKeys, shake);
})
