// The bridge's own side of in-process controls, run in every new document
// before the page's scripts, in a script world of its own: the page's script
// can neither reach this closure nor change the functions it uses. The
// script's value is a function that the web process extension calls with its
// binding, `native`, which stays reachable only through this closure.
//
// A control that the page made for an object element (page_api.js) gets a
// canvas in the object's box here: its windows are drawn into it, and the
// person's mouse on it goes to them. Only the engine's own input does: events
// that a script makes up, or listeners a script got hold of, reach nothing.
(function (native) {
  "use strict";
  const records = new Map();  // control id -> record of its box

  // Called by the extension when the control's picture changed: into the
  // object's box, or over the whole page while the control shows its full
  // screen view.
  function paint(id) {
    const record = records.get(id);
    if (!record || !record.canvas) return;
    const canvas = record.overlay || record.canvas;
    const context = canvas.getContext("2d");
    if (!canvas.width || !canvas.height) return;
    if (!record.image || record.image.width !== canvas.width || record.image.height !== canvas.height) {
      record.image = context.createImageData(canvas.width, canvas.height);
    }
    if (native.copyPicture(id, record.image.data, canvas.width, canvas.height)) {
      context.putImageData(record.image, 0, 0);
    }
  }

  // Called by the extension when the control's full screen view comes and goes.
  function fullScreen(id, on) {
    const record = records.get(id);
    if (!record || !record.canvas) return;
    if (on && !record.overlay) {
      const overlay = document.createElement("canvas");
      overlay.style.cssText = "position:fixed;left:0;top:0;width:100vw;height:100vh;" +
          "z-index:2147483647;margin:0;border:0;background:#000";
      overlay.width = window.innerWidth;
      overlay.height = window.innerHeight;
      overlay.dataset.kyFullScreen = String(id);
      overlay.style.cursor = record.canvas.style.cursor;
      listenToBox(record, overlay);
      document.documentElement.appendChild(overlay);
      record.overlay = overlay;
    } else if (!on && record.overlay) {
      record.overlay.remove();
      record.overlay = null;
    }
    paint(id);
  }

  // Called by the extension when the cursor over the box changed, or the
  // control took or let go of the mouse (it then gets the mouse wherever it
  // goes, as a window that captured it does).
  function pointer(id, cursor, captured) {
    const record = records.get(id);
    if (!record || !record.canvas) return;
    record.captured = captured;
    record.canvas.style.cursor = cursor;
    if (record.overlay) record.overlay.style.cursor = cursor;
  }

  // The mouse on a control's box goes to the control's windows, in the box's
  // pixels: presses, releases, moves and the wheel (the control's side makes
  // double clicks of quick presses itself). Only the person's own input: a
  // script's made-up events do not reach the control.
  function forwardInput(record, event) {
    if (!event.isTrusted) return;
    const box = (record.overlay || record.canvas).getBoundingClientRect();
    const x = Math.floor(event.clientX - box.left);
    const y = Math.floor(event.clientY - box.top);
    let delta = 0;
    if (event.type === "wheel") {
      // 120 a notch, away from the user positive.
      delta = typeof event.wheelDeltaY === "number" && event.wheelDeltaY !== 0
          ? event.wheelDeltaY : -Math.sign(event.deltaY) * 120;
    }
    // How long ago the person did it: the page may have been busy since.
    const age = Math.round(performance.now() - event.timeStamp);
    native.input(record.id, event.type, x, y, event.button, delta, age);
  }

  function listenToBox(record, box) {
    box.addEventListener("mousedown", (e) => {
      if (e.button === 0 || e.button === 2) {
        record.held = true;
        e.preventDefault();  // no text selection while a pane is dragged
      }
      forwardInput(record, e);
    });
    box.addEventListener("wheel", (e) => {
      e.preventDefault();
      forwardInput(record, e);
    });
    // The right button's press and release went to the control already.
    box.addEventListener("contextmenu", (e) => e.preventDefault());
  }

  // Moves and releases over the box, and anywhere while a press that began
  // there lasts or the control holds the mouse.
  function listenToPage(record) {
    const follow = (e) => {
      const box = record.overlay || record.canvas;
      if (e.target === box || record.held || record.captured) forwardInput(record, e);
      if (e.type === "mouseup") record.held = (e.buttons & 3) !== 0;
    };
    record.follow = follow;
    window.addEventListener("mousemove", follow, true);
    window.addEventListener("mouseup", follow, true);
  }

  // The popup menu open now: { token, record, layer }.
  let openMenu = null;

  function closeMenu(index) {
    if (!openMenu) return;
    const menu = openMenu;
    openMenu = null;
    menu.layer.remove();
    native.menuChoice(menu.token, index);
  }

  // Called by the extension when the control opened a popup menu at (x, y)
  // of its box: the menu's picture shows there over the page (moved inside
  // the window where it would leave it), its entries light up under the
  // mouse, a release on one picks it, a press beside the menu dismisses it.
  // Nothing under the menu gets the mouse meanwhile.
  function menu(id, token, x, y, width, height, plain, lit, entries) {
    closeMenu(-1);
    const record = records.get(id);
    if (!record || !width || !height) {
      native.menuChoice(token, -1);
      return;
    }
    const box = (record.overlay || record.canvas).getBoundingClientRect();
    let left = Math.floor(box.left + x);
    let top = Math.floor(box.top + y);
    if (left + width > window.innerWidth) left = Math.max(0, left - width);
    if (top + height > window.innerHeight) top = Math.max(0, top - height);
    const layer = document.createElement("div");
    layer.style.cssText = "position:fixed;left:0;top:0;right:0;bottom:0;margin:0;padding:0;" +
        "border:0;background:transparent;z-index:2147483647";
    const canvas = document.createElement("canvas");
    canvas.width = width;
    canvas.height = height;
    canvas.style.cssText = "position:absolute;margin:0;border:0;box-shadow:2px 2px 4px #0008;" +
        "left:" + left + "px;top:" + top + "px;width:" + width + "px;height:" + height + "px";
    canvas.dataset.kyMenu = String(id);
    layer.appendChild(canvas);
    const context = canvas.getContext("2d");
    const plainImage = new ImageData(plain, width, height);
    const litImage = new ImageData(lit, width, height);
    let hot = -1;
    const light = (index) => {
      if (index === hot) return;
      hot = index;
      context.putImageData(plainImage, 0, 0);
      if (index >= 0) {
        const e = entries[index];
        context.putImageData(litImage, 0, 0, 0, e.top, width, e.bottom - e.top);
      }
    };
    const entryAt = (event) => {
      const px = event.clientX - left;
      const py = event.clientY - top;
      if (px < 0 || px >= width) return -1;
      return entries.findIndex((e) => e.pickable && py >= e.top && py < e.bottom);
    };
    context.putImageData(plainImage, 0, 0);
    layer.addEventListener("mousemove", (e) => { if (e.isTrusted) light(entryAt(e)); });
    layer.addEventListener("mousedown", (e) => {
      e.preventDefault();
      if (e.isTrusted && e.target === layer) closeMenu(-1);
    });
    layer.addEventListener("mouseup", (e) => {
      if (!e.isTrusted) return;
      const index = entryAt(e);
      if (index >= 0) closeMenu(index);
    });
    layer.addEventListener("contextmenu", (e) => e.preventDefault());
    layer.addEventListener("wheel", (e) => e.preventDefault());
    openMenu = { token, record, layer };
    document.documentElement.appendChild(layer);
  }

  function cssLength(value) {
    if (value === null || value === "") return "";
    return /^\d+(\.\d+)?$/.test(value) ? value + "px" : value;
  }

  // Called by the extension when the page made the control of an object
  // element: a canvas takes the object's box.
  function embed(id, element) {
    const canvas = document.createElement("canvas");
    canvas.style.cssText = element.style.cssText;
    if (element.className) canvas.className = element.className;
    const width = cssLength(element.getAttribute("width"));
    const height = cssLength(element.getAttribute("height"));
    if (width) canvas.style.width = width;
    if (height) canvas.style.height = height;
    if (!canvas.style.display) canvas.style.display = "inline-block";
    canvas.tabIndex = 0;
    canvas.dataset.kyControl = String(id);
    const record = { id, element, canvas, display: element.style.display };
    records.set(id, record);
    element.style.display = "none";
    element.after(canvas);
    record.resizing = new ResizeObserver(() => {
      const w = Math.max(0, Math.round(canvas.clientWidth));
      const h = Math.max(0, Math.round(canvas.clientHeight));
      if (w === canvas.width && h === canvas.height) return;
      canvas.width = w;
      canvas.height = h;
      native.resize(id, w, h);
      paint(id);
    });
    record.resizing.observe(canvas);
    listenToBox(record, canvas);
    listenToPage(record);
  }

  // Called by the extension when the control was released: its box goes and
  // the object is as the page left it.
  function unembed(id) {
    const record = records.get(id);
    if (!record) return;
    records.delete(id);
    if (openMenu && openMenu.record === record) closeMenu(-1);
    record.resizing.disconnect();
    window.removeEventListener("mousemove", record.follow, true);
    window.removeEventListener("mouseup", record.follow, true);
    record.canvas.remove();
    if (record.overlay) record.overlay.remove();
    record.element.style.display = record.display;
  }

  native.setCallbacks(embed, unembed, paint, fullScreen, pointer, menu);
})
