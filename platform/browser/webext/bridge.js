// The bridge's own side of in-process controls, run in every new document
// before the page's scripts, in a script world of its own: the page's script
// can neither reach this closure nor change the functions it uses. The
// script's value is a function that the web process extension calls with its
// binding, `native`, which stays reachable only through this closure.
//
// A control that the page made for an object element (page_api.js) shows in
// windows of its own on the display, over the object's box, and the
// person's mouse reaches them there, not through the page. This script tells
// the extension where the box is in the view and how much of it the page
// lets be seen, whenever the page's layout may have moved, resized, hidden
// or shown it: the page's changes of its elements, their styles and
// classes, scrolling, the view's size, and the same in the documents of the
// frames around this one.
(function (native) {
  "use strict";
  const records = new Map();  // control id -> { id, element, key, observers }
  const watched = new WeakSet();  // windows whose changes lead here
  let pending = false;

  function update() {
    pending = false;
    for (const record of records.values()) place(record);
  }

  // Once after the changes of this turn, with the layout they make.
  function schedule() {
    if (pending || records.size === 0) return;
    pending = true;
    Promise.resolve().then(update);
  }

  function px(value) {
    return parseFloat(value) || 0;
  }

  // The element's content box in its viewport's pixels: inside its border
  // and padding, where the control's window goes. Null when it is not laid
  // out or not visible.
  function contentBox(element) {
    if (element.getClientRects().length === 0) return null;
    const style = element.ownerDocument.defaultView.getComputedStyle(element);
    if (style.visibility !== "visible") return null;
    const r = element.getBoundingClientRect();
    const left = r.left + px(style.borderLeftWidth) + px(style.paddingLeft);
    const top = r.top + px(style.borderTopWidth) + px(style.paddingTop);
    const right = r.right - px(style.borderRightWidth) - px(style.paddingRight);
    const bottom = r.bottom - px(style.borderBottomWidth) - px(style.paddingBottom);
    return { left, top, right: Math.max(left, right), bottom: Math.max(top, bottom) };
  }

  function intersect(a, b) {
    return {
      left: Math.max(a.left, b.left), top: Math.max(a.top, b.top),
      right: Math.min(a.right, b.right), bottom: Math.min(a.bottom, b.bottom),
    };
  }

  function shift(r, dx, dy) {
    return { left: r.left + dx, top: r.top + dy, right: r.right + dx, bottom: r.bottom + dy };
  }

  // The element's parent as layout sees it: through slots and shadow roots.
  function layoutParent(node) {
    if (node.assignedSlot) return node.assignedSlot;
    const parent = node.parentNode;
    if (parent && parent.nodeType === 11) return parent.host || null;
    return parent && parent.nodeType === 1 ? parent : null;
  }

  // What of `visible` (in the element's viewport) the element's scrolled or
  // clipping ancestors and its viewport let be seen.
  function seenPart(element, visible) {
    const view = element.ownerDocument.defaultView;
    for (let node = layoutParent(element); node; node = layoutParent(node)) {
      const style = view.getComputedStyle(node);
      const clipsX = style.overflowX !== "visible";
      const clipsY = style.overflowY !== "visible";
      if (!clipsX && !clipsY) continue;
      const r = node.getBoundingClientRect();
      const left = r.left + node.clientLeft;
      const top = r.top + node.clientTop;
      visible = intersect(visible, {
        left: clipsX ? left : -Infinity, top: clipsY ? top : -Infinity,
        right: clipsX ? left + node.clientWidth : Infinity,
        bottom: clipsY ? top + node.clientHeight : Infinity,
      });
    }
    const viewport = view.visualViewport;
    const width = viewport ? viewport.width : view.innerWidth;
    const height = viewport ? viewport.height : view.innerHeight;
    return intersect(visible, { left: 0, top: 0, right: width, bottom: height });
  }

  // The box and its visible part in the view's pixels (the top document's
  // viewport), or null when it is not laid out.
  function geometry(element) {
    let box = contentBox(element);
    if (!box) return null;
    let visible = seenPart(element, box);
    // Out through the frames around this document.
    for (let view = element.ownerDocument.defaultView; view !== view.top; view = view.parent) {
      const frame = view.frameElement;
      const outer = frame && contentBox(frame);
      if (!outer) return null;
      box = shift(box, outer.left, outer.top);
      visible = seenPart(frame, intersect(shift(visible, outer.left, outer.top), outer));
    }
    return { box, visible };
  }

  function place(record) {
    const element = record.element;
    let g = null;
    try {
      if (element.isConnected && element.ownerDocument === document) g = geometry(element);
    } catch (e) {
      g = null;  // a frame around this one that is not the page's
    }
    const args = g ? [true, Math.round(g.box.left), Math.round(g.box.top),
      Math.round(g.box.right) - Math.round(g.box.left),
      Math.round(g.box.bottom) - Math.round(g.box.top),
      Math.round(g.visible.left), Math.round(g.visible.top),
      Math.round(g.visible.right), Math.round(g.visible.bottom)] : [false];
    const key = args.join(",");
    if (key === record.key) return;
    record.key = key;
    native.place(record.id, ...args);
  }

  // Whatever may move the box: changes of the document's elements, styles
  // and classes, scrolling anywhere in it, the view's size.
  function watch(view) {
    if (watched.has(view)) return;
    watched.add(view);
    new MutationObserver(schedule).observe(view.document, {
      subtree: true, childList: true, attributes: true, characterData: true,
    });
    new ResizeObserver(schedule).observe(view.document.documentElement);
    for (const type of ["scroll", "resize", "load", "transitionend", "animationend"]) {
      view.addEventListener(type, schedule, true);
    }
  }

  // Called by the extension when the page made the control of an object
  // element: its windows follow the object's box from now on.
  function embed(id, element) {
    const record = { id, element, key: null, observers: [] };
    records.set(id, record);
    for (let view = window; ; view = view.parent) {
      try {
        watch(view);
      } catch (e) {
        break;  // a frame around this one that is not the page's
      }
      if (view === view.top) break;
    }
    const resizing = new ResizeObserver(schedule);
    resizing.observe(element);
    const crossing = new IntersectionObserver(schedule, { threshold: [0, 0.25, 0.5, 0.75, 1] });
    crossing.observe(element);
    record.observers.push(resizing, crossing);
    schedule();
  }

  // Called by the extension when the control was released.
  function unembed(id) {
    const record = records.get(id);
    if (!record) return;
    records.delete(id);
    for (const observer of record.observers) observer.disconnect();
  }

  native.setCallbacks(embed, unembed);
})
