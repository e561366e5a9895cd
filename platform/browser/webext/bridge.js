// The page's side of in-process controls, run in every new document before
// its own scripts. The script's value is a function that the web process
// extension calls with its binding, `native`, which stays reachable only
// through this closure.
//
// A page creates a control as it would in the system browser:
//   <object id="ocx" classid="clsid:..."></object>   (a canvas takes the object's box)
//   new ActiveXObject("PROG.ID.1")                    (no window)
// The control's methods are the element's (or object's) own; events reach
//   obj.attachEvent("SendMsgToWeb", fn)        (fn(text), in attach order; detachEvent removes)
//   <script for="ocx" event="SendMsgToWeb(msg)"> ... </script>
//   function ocx_SendMsgToWeb(msg) { ... }     (a page function named object id _ event)
// each on the page's thread, one event after the other.
(function (native) {
  "use strict";
  const records = new Map();  // control id -> record
  const upgraded = new WeakSet();
  const scriptHandlers = new WeakMap();  // <script for event> -> compiled function

  function report(error) {
    // An error in a page's handler is the page's script error; the next
    // handler and the next event still run.
    if (typeof window.reportError === "function") {
      window.reportError(error);
    } else {
      setTimeout(() => { throw error; }, 0);
    }
  }

  function bindMembers(target, record) {
    for (const name of record.methods) {
      Object.defineProperty(target, name, {
        configurable: true,
        enumerable: false,
        value: function (...args) { return native.invoke(record.id, name, args); },
      });
    }
    Object.defineProperty(target, "attachEvent", {
      configurable: true,
      value: function (event, fn) {
        if (typeof event !== "string" || typeof fn !== "function") {
          throw new TypeError("attachEvent(event, function)");
        }
        const key = event.replace(/^on/i, "");
        if (!record.events.includes(key)) return false;
        record.handlers.push({ event: key, fn });
        return true;
      },
    });
    Object.defineProperty(target, "detachEvent", {
      configurable: true,
      value: function (event, fn) {
        const key = String(event).replace(/^on/i, "");
        const at = record.handlers.findIndex((h) => h.event === key && h.fn === fn);
        if (at >= 0) record.handlers.splice(at, 1);
      },
    });
  }

  function compileScriptFor(script, event) {
    let fn = scriptHandlers.get(script);
    if (fn === undefined) {
      const head = /^\s*([A-Za-z_$][\w$]*)\s*(?:\(([^)]*)\))?\s*$/.exec(script.getAttribute("event") || "");
      fn = null;
      if (head && head[1] === event) {
        const params = (head[2] || "").split(",").map((p) => p.trim()).filter((p) => p);
        try {
          fn = new Function(...params, script.text);
        } catch (e) {
          report(e);
        }
      }
      scriptHandlers.set(script, fn);
    }
    return fn;
  }

  function pageHandlers(record, event) {
    const found = [];
    const id = record.element && record.element.id;
    if (!id) return found;
    for (const script of document.querySelectorAll("script[for][event]")) {
      if (script.getAttribute("for") !== id) continue;
      const fn = compileScriptFor(script, event);
      if (fn) found.push(fn);
    }
    const named = window[id + "_" + event];
    if (typeof named === "function") found.push(named);
    return found;
  }

  // Called by the extension for each event, in firing order.
  function fire(id, event, args) {
    const record = records.get(id);
    if (!record) return;
    const target = record.element || record.object;
    const handlers = pageHandlers(record, event).concat(
      record.handlers.filter((h) => h.event === event).map((h) => h.fn));
    for (const fn of handlers) {
      try {
        fn.apply(target, args);
      } catch (e) {
        report(e);
      }
    }
  }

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

  function create(name) {
    const made = native.create(String(name));
    const record = { id: made.id, methods: made.methods, events: made.events, handlers: [] };
    records.set(record.id, record);
    return record;
  }

  function ActiveXObject(progId) {
    if (!new.target) throw new TypeError("ActiveXObject must be called with new");
    const record = create(progId);
    record.object = this;
    bindMembers(this, record);
  }
  Object.defineProperty(window, "ActiveXObject", { value: ActiveXObject, configurable: true, writable: true });

  function cssLength(value) {
    if (value === null || value === "") return "";
    return /^\d+(\.\d+)?$/.test(value) ? value + "px" : value;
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
    native.input(record.id, event.type, x, y, event.button, delta);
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
    window.addEventListener("mousemove", follow, true);
    window.addEventListener("mouseup", follow, true);
  }

  function upgrade(element) {
    if (upgraded.has(element)) return;
    upgraded.add(element);
    const classid = element.getAttribute("classid") || "";
    if (!/^clsid:/i.test(classid.trim())) return;
    let record;
    try {
      record = create(classid.trim());
    } catch (e) {
      report(e);
      return;
    }
    record.element = element;
    bindMembers(element, record);
    const canvas = document.createElement("canvas");
    canvas.style.cssText = element.style.cssText;
    if (element.className) canvas.className = element.className;
    const width = cssLength(element.getAttribute("width"));
    const height = cssLength(element.getAttribute("height"));
    if (width) canvas.style.width = width;
    if (height) canvas.style.height = height;
    if (!canvas.style.display) canvas.style.display = "inline-block";
    canvas.tabIndex = 0;
    canvas.dataset.kyControl = String(record.id);
    record.canvas = canvas;
    element.style.display = "none";
    element.after(canvas);
    new ResizeObserver(() => {
      const w = Math.max(0, Math.round(canvas.clientWidth));
      const h = Math.max(0, Math.round(canvas.clientHeight));
      if (w === canvas.width && h === canvas.height) return;
      canvas.width = w;
      canvas.height = h;
      native.resize(record.id, w, h);
      paint(record.id);
    }).observe(canvas);
    listenToBox(record, canvas);
    listenToPage(record);
  }

  function upgradeAll(root) {
    if (root.nodeType !== 1) return;
    if (root.localName === "object") upgrade(root);
    for (const element of root.querySelectorAll("object[classid]")) upgrade(element);
  }

  // Objects are made as the parser meets them: mutation records are handled
  // before the parser runs the next script.
  new MutationObserver((mutations) => {
    for (const m of mutations) for (const node of m.addedNodes) upgradeAll(node);
  }).observe(document, { childList: true, subtree: true });

  // Leaving the page releases its controls, as the browser does.
  window.addEventListener("pagehide", () => {
    records.clear();
    native.releaseAll();
  });

  native.setCallbacks(fire, paint, fullScreen, pointer);
})
