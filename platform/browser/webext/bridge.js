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
      for (const type of kInputEvents) overlay.addEventListener(type, (e) => forwardInput(record, e, overlay));
      document.documentElement.appendChild(overlay);
      record.overlay = overlay;
    } else if (!on && record.overlay) {
      record.overlay.remove();
      record.overlay = null;
    }
    paint(id);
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

  const kInputEvents = ["mousedown", "mouseup", "mousemove", "dblclick", "contextmenu", "wheel"];

  function forwardInput(record, event, target) {
    const box = target.getBoundingClientRect();
    const x = Math.floor(event.clientX - box.left);
    const y = Math.floor(event.clientY - box.top);
    const keys = (event.shiftKey ? 1 : 0) | (event.ctrlKey ? 2 : 0) | (event.altKey ? 4 : 0);
    const delta = event.type === "wheel" ? Math.round(-event.deltaY) : 0;
    native.input(record.id, event.type, x, y, event.button, event.buttons, keys, delta);
    if (event.type === "contextmenu" || event.type === "wheel") event.preventDefault();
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
    for (const type of kInputEvents) canvas.addEventListener(type, (e) => forwardInput(record, e, canvas));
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

  native.setCallbacks(fire, paint, fullScreen);
})
