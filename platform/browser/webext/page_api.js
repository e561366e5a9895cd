// What the page's own script sees of in-process controls, run in every new
// document before its scripts. The script's value is a function that the web
// process extension calls with `native`: creating a control, calling it and
// releasing it, nothing the page could not do through its elements anyway.
// The controls' pictures and the person's input live in the bridge's own
// script world (bridge.js), out of the page's reach.
//
// A page creates a control as it would in the system browser:
//   <object id="ocx" classid="clsid:..."></object>   (its windows show over the object's box)
//   new ActiveXObject("PROG.ID.1")                    (no window: it fires no events)
// An object element in the document has its control from the first use of
// any of its members on (in the script turn that inserted it, too), or once
// the turn that inserted it ends; removed from the document (also from a
// shadow tree in it, or moved into another document, a frame's), it
// releases the control at the end of that turn (calls then throw), and put
// back, it gets a new one. An ActiveXObject's control is released once the
// page holds the object no more. The control's methods are the element's
// (or object's) own;
// events reach
//   obj.attachEvent("SendMsgToWeb", fn)        (fn(text), in attach order; detachEvent removes)
//   <script for="ocx" event="SendMsgToWeb(msg)"> ... </script>
//   function ocx_SendMsgToWeb(msg) { ... }     (a page function named object id _ event)
// each on the page's thread, one event after the other.
(function (native) {
  "use strict";
  const records = new Map();  // control id -> record of an element whose control lives
  const ofElement = new WeakMap();  // element -> its record, while its control lives
  const making = new WeakSet();  // elements whose control is being made now
  const scriptHandlers = new WeakMap();  // <script for event> -> compiled function
  const isObjectElement = (node) => node instanceof HTMLObjectElement;

  function report(error) {
    // An error in a page's handler is the page's script error; the next
    // handler and the next event still run.
    if (typeof window.reportError === "function") {
      window.reportError(error);
    } else {
      setTimeout(() => { throw error; }, 0);
    }
  }

  // The record a member of the object works on now: an element put back
  // into the document after its control went gets a new one at its first use.
  function current(record) {
    const element = record.element;
    if (!element) return record;
    if (!ofElement.has(element) && element.isConnected) upgrade(element);
    return ofElement.get(element) || record;
  }

  function bindMembers(target, record) {
    for (const name of record.methods) {
      Object.defineProperty(target, name, {
        configurable: true,
        enumerable: false,
        value: function (...args) { return native.invoke(current(record).id, name, args); },
      });
    }
    Object.defineProperty(target, "attachEvent", {
      configurable: true,
      value: function (event, fn) {
        if (typeof event !== "string" || typeof fn !== "function") {
          throw new TypeError("attachEvent(event, function)");
        }
        const now = current(record);
        const key = event.replace(/^on/i, "");
        if (!now.events.includes(key)) return false;
        now.handlers.push({ event: key, fn });
        return true;
      },
    });
    Object.defineProperty(target, "detachEvent", {
      configurable: true,
      value: function (event, fn) {
        const handlers = current(record).handlers;
        const key = String(event).replace(/^on/i, "");
        const at = handlers.findIndex((h) => h.event === key && h.fn === fn);
        if (at >= 0) handlers.splice(at, 1);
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
    const target = record.element;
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

  function create(name, element) {
    const made = native.create(String(name), element);
    return { id: made.id, methods: made.methods, events: made.events, handlers: [] };
  }

  // An object the page no longer holds releases its control. Nothing else
  // holds it: its control fires no events to look it up for.
  const dropped = new FinalizationRegistry((id) => {
    try {
      native.release(id);
    } catch (e) {
      // The document's controls went with it already.
    }
  });

  function ActiveXObject(progId) {
    if (!new.target) throw new TypeError("ActiveXObject must be called with new");
    const record = create(progId, null);
    bindMembers(this, record);
    dropped.register(this, record.id);
  }
  Object.defineProperty(window, "ActiveXObject", { value: ActiveXObject, configurable: true, writable: true });

  // Makes the control of an object element of the document that has none.
  function upgrade(element) {
    if (!isObjectElement(element) || ofElement.has(element) || making.has(element)) return;
    making.add(element);
    try {
      const classid = (element.getAttribute("classid") || "").trim();
      if (!element.isConnected || element.ownerDocument !== document || !/^clsid:/i.test(classid)) {
        return;
      }
      let record;
      try {
        record = create(classid, element);
      } catch (e) {
        report(e);
        return;
      }
      record.element = element;
      records.set(record.id, record);
      ofElement.set(element, record);
      bindMembers(element, record);
      watchShadowRoots(element);
    } finally {
      making.delete(element);
    }
  }

  function release(element) {
    const record = ofElement.get(element);
    if (!record) return;
    ofElement.delete(element);
    records.delete(record.id);
    native.release(record.id);
  }

  // Objects that left the document by the end of a turn, wherever they were
  // (a shadow tree, a frame's document now), release their controls.
  function releaseGone() {
    for (const record of [...records.values()]) {
      const element = record.element;
      if (!element.isConnected || element.ownerDocument !== document) release(element);
    }
  }

  function objectsIn(node, found) {
    if (node.nodeType !== 1) return found;
    if (isObjectElement(node)) found.push(node);
    for (const element of node.querySelectorAll("object")) found.push(element);
    return found;
  }

  // Objects are made as the parser meets them: mutation records are handled
  // before the parser runs the next script. Objects that left the document
  // by the end of a turn release their controls.
  const observing = { childList: true, subtree: true, attributes: true, attributeFilter: ["classid"] };
  const observer = new MutationObserver((mutations) => {
    releaseGone();
    for (const m of mutations) {
      for (const node of m.addedNodes) {
        for (const element of objectsIn(node, [])) upgrade(element);
      }
      if (m.type === "attributes") upgrade(m.target);
    }
  });
  observer.observe(document, observing);

  // Changes inside shadow trees do not reach the document's observer: the
  // trees around an object that has a control are watched too.
  function watchShadowRoots(element) {
    for (let root = element.getRootNode(); root instanceof ShadowRoot; root = root.host.getRootNode()) {
      observer.observe(root, observing);
    }
  }

  // The first use of a member of an object element of the document makes its
  // control: every name that neither the element nor HTMLObjectElement has
  // is looked up through here, on its way to HTMLElement and above.
  const between = Object.create(Object.getPrototypeOf(HTMLObjectElement.prototype));
  Object.setPrototypeOf(HTMLObjectElement.prototype, new Proxy(between, {
    get(target, key, receiver) {
      if (isObjectElement(receiver) && !ofElement.has(receiver) && !making.has(receiver)) {
        upgrade(receiver);
        if (Object.prototype.hasOwnProperty.call(receiver, key)) return receiver[key];
      }
      return Reflect.get(target, key, receiver);
    },
  }));

  // Leaving the page releases its controls, as the browser does.
  window.addEventListener("pagehide", () => {
    records.clear();
    native.releaseAll();
  });

  native.setCallbacks(fire);
})
